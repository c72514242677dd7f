/*
 * Builds the jobs' TableOperations from the data module's DropIndexes, CreateIndexes and
 * PackTable. The job's host gets control through the callbacks passed to these procedures. The
 * host is captured by reference, and the pack adapter is shared by every copy of the returned
 * functions.
 */
#include "program_operations.h"

#include <memory>
#include <utility>

#include "index_tags.h"
#include "pack_table.h"

namespace dksvc {

namespace {

class JobPackHost : public dk::PackHost {
  public:
    JobPackHost(JobHost& host, std::function<void()> beep) : host_(host), beep_(std::move(beep)) {}
    void processMessages() override { host_.processMessages(); }
    void beep() override {
        if (beep_) beep_();
    }

  private:
    JobHost& host_;
    std::function<void()> beep_;
};

}  // namespace

TableOperations ProgramTableOperations(JobHost& host, std::function<void()> beep) {
    // The adapter is held by shared_ptr so that every copy of the pack function uses this one
    // object. It lives as long as the last of those copies.
    auto packHost = std::make_shared<JobPackHost>(host, std::move(beep));
    TableOperations ops;
    ops.dropIndexes = [&host](dbe::Table& t, const dk::IndexList& list) {
        dk::DropIndexes(t, list, [&host] { host.processMessages(); });
    };
    ops.createIndexes = [&host](dbe::Table& t, const dk::IndexList& list) {
        dk::CreateIndexes(t, list, [&host] { host.processMessages(); });
    };
    ops.pack = [packHost](dbe::Table& t) { dk::PackTable(t, *packHost); };
    return ops;
}

}  // namespace dksvc
