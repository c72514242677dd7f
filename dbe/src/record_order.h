// The order in which a Table visits records. A position is a record number plus the order's
// own data (for an index order: the key the record was found under), so an order can find its
// place again after other cursors changed the table. Natural order: physical record order,
// deleted records skipped.
#pragma once

#include <cstdint>
#include <string>

namespace dbe {

class SharedTable;

struct CursorPos {
    uint32_t recno = 0;
    std::string key;
};

class RecordOrder {
  public:
    virtual ~RecordOrder() = default;
    // Each returns false (position unchanged) when there is no such record.
    virtual bool first(CursorPos& p) = 0;
    virtual bool last(CursorPos& p) = 0;
    virtual bool next(CursorPos& p) = 0;
    virtual bool prior(CursorPos& p) = 0;
    // Positions on a given record when it is visible in this order.
    virtual bool seekRecord(uint32_t recno, CursorPos& p) = 0;
    // Visible records in this order.
    virtual uint32_t count() = 0;
};

class NaturalOrder final : public RecordOrder {
  public:
    explicit NaturalOrder(SharedTable& t) : table_(t) {}
    bool first(CursorPos& p) override;
    bool last(CursorPos& p) override;
    bool next(CursorPos& p) override;
    bool prior(CursorPos& p) override;
    bool seekRecord(uint32_t recno, CursorPos& p) override;
    uint32_t count() override;

  private:
    bool forwardFrom(uint32_t start, CursorPos& p);
    bool backwardFrom(uint32_t start, CursorPos& p);
    SharedTable& table_;
};

}  // namespace dbe
