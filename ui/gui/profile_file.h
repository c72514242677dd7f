// A profile (INI) file in the Windows-1251 code page, read and written the way the programs'
// original platform did: "[section]" headers, "key=value" lines, section and key names
// compared without regard to letter case, blanks around names and values not significant.
// Every read looks at the file as it is now; every write reaches the file at once (the file
// is rewritten through a temporary file, so a failed write leaves the old one; in a folder where
// no file can be made, a writable file is written in place).
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace ui {

class ProfileFile {
public:
    explicit ProfileFile(QString path);

    const QString& path() const { return path_; }

    // nullopt when the file, the section or the key is absent.
    std::optional<QString> readString(const QString& section, const QString& key) const;
    QString readString(const QString& section, const QString& key, const QString& fallback) const;
    // Keys of a section in file order (empty when absent).
    QStringList keys(const QString& section) const;

    // Replaces the key's line or adds it at the end of its section (the section at the end
    // of the file when absent). Throws dbe::Error(WriteError) "Unable to write to <path>".
    void writeString(const QString& section, const QString& key, const QString& value);

private:
    QString path_;
};

}  // namespace ui
