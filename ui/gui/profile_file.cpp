/*
 * Reads and writes an INI-style file decoded from Windows-1251, holding nothing but its path
 * between calls. Each call loads the whole file again into a list of lines (`load`) and scans it
 * with `sectionOf` and `keyOf`, matching names through `same`. `writeString` edits that list in
 * memory, joins it with the line ending the file already used, and rewrites the file through a
 * temporary `QSaveFile`. It falls back to writing in place when no temporary file can be made.
 */
#include "profile_file.h"

#include <QFile>
#include <QSaveFile>

#include "cp1251_text.h"
#include "dbe/error.h"

namespace ui {
namespace {

// The defaults stand for a missing or empty file, so a file made from nothing gets CRLF line
// endings and a final line ending.
struct Lines {
    QStringList lines;
    QString eol = QStringLiteral("\r\n");
    bool endsWithEol = true;
};

Lines load(const QString& path) {
    Lines out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return out;
    const QByteArray raw = f.readAll();
    if (raw.isEmpty()) return out;
    const QString text = fromCp1251(std::string_view(raw.constData(), size_t(raw.size())));
    // LF is chosen only when the text has no CRLF at all but has some LF; a file that mixes both
    // is written back with CRLF.
    if (!text.contains(QLatin1String("\r\n")) && text.contains(QLatin1Char('\n')))
        out.eol = QStringLiteral("\n");
    out.endsWithEol = text.endsWith(QLatin1Char('\n'));
    QString norm = text;
    norm.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.lines = norm.split(QLatin1Char('\n'));
    // Splitting text that ends in a line ending leaves an empty last element, dropped here:
    // "a\r\nb\r\n" gives ["a","b",""], then ["a","b"].
    if (out.endsWithEol) out.lines.removeLast();
    return out;
}

// Section name of a header line, or nullopt when the line is no header.
std::optional<QString> sectionOf(const QString& line) {
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('['))) return std::nullopt;
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    // "[ Main ]" gives "Main"; a header with no closing bracket, "[Main", still names the section
    // "Main".
    return (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
}

// Key of a "key=value" line, or nullopt.
std::optional<QString> keyOf(const QString& line, QString* value = nullptr) {
    // The first '=' splits the line, so "a=b=c" has key "a" and value "b=c"; a line without '=' is
    // skipped as neither header nor entry.
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) return std::nullopt;
    if (value) *value = line.mid(eq + 1).trimmed();
    return line.left(eq).trimmed();
}

bool same(const QString& a, const QString& b) {
    // Only b is trimmed here, because every a comes from `sectionOf` or `keyOf`, which already
    // trim.
    return a.compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

}  // namespace

ProfileFile::ProfileFile(QString path) : path_(std::move(path)) {}

std::optional<QString> ProfileFile::readString(const QString& section, const QString& key) const {
    const Lines f = load(path_);
    bool inSection = false;
    for (const QString& line : f.lines) {
        if (auto s = sectionOf(line)) {
            inSection = same(*s, section);
            continue;
        }
        if (!inSection) continue;
        QString value;
        // The first matching key wins. `inSection` is set again at each header, so a later section
        // of the same name is searched as well.
        if (auto k = keyOf(line, &value); k && same(*k, key)) return value;
    }
    return std::nullopt;
}

QString ProfileFile::readString(const QString& section, const QString& key,
                                const QString& fallback) const {
    return readString(section, key).value_or(fallback);
}

QStringList ProfileFile::keys(const QString& section) const {
    QStringList out;
    bool inSection = false;
    for (const QString& line : load(path_).lines) {
        if (auto s = sectionOf(line)) {
            inSection = same(*s, section);
            continue;
        }
        // Keys of every section of that name are collected in file order, duplicates included; a
        // line such as "=x" has an empty key and is left out.
        if (auto k = keyOf(line); inSection && k && !k->isEmpty()) out << *k;
    }
    return out;
}

void ProfileFile::writeString(const QString& section, const QString& key, const QString& value) {
    Lines f = load(path_);
    const QString entry = key.trimmed() + QLatin1Char('=') + value;
    qsizetype sectionLine = -1, lastInSection = -1, keyLine = -1;
    for (qsizetype i = 0; i < f.lines.size(); ++i) {
        if (auto s = sectionOf(f.lines[i])) {
            // Unlike the readers, a write looks only into the first section of the name.
            if (sectionLine >= 0) break;  // the section (first of its name) has ended
            if (same(*s, section)) sectionLine = lastInSection = i;
            continue;
        }
        if (sectionLine < 0) continue;
        // Only non-blank lines move `lastInSection`, so a new key goes right after the section's
        // last entry, before any blank lines that separate it from the next section.
        if (!f.lines[i].trimmed().isEmpty()) lastInSection = i;
        if (auto k = keyOf(f.lines[i]); k && same(*k, key)) {
            keyLine = i;
            break;
        }
    }
    if (keyLine >= 0) {
        f.lines[keyLine] = entry;
    } else if (sectionLine >= 0) {
        f.lines.insert(lastInSection + 1, entry);
    } else {
        // An absent section is appended at the end of the file, followed by its single entry.
        f.lines << QLatin1Char('[') + section + QLatin1Char(']') << entry;
    }
    QString text = f.lines.join(f.eol);
    if (f.endsWithEol || !f.lines.isEmpty()) text += f.eol;
    const std::string bytes = toCp1251(text);

    const qint64 size = qint64(bytes.size());
    QSaveFile out(path_);
    bool ok;
    // `QSaveFile` writes to a temporary file and replaces the target only on `commit`, so a failed
    // write leaves the old file as it was.
    if (out.open(QIODevice::WriteOnly)) {
        ok = out.write(bytes.data(), size) == size && out.commit();
    } else {
        // No temporary file beside it (a folder that takes no new file): a settings file that
        // may be written is written in place.
        QFile in(path_);
        // The in-place fallback is used only for a file that already exists, and it truncates the
        // file before writing.
        ok = in.exists() && in.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
             in.write(bytes.data(), size) == size && in.flush();
    }
    if (!ok) {
        const std::string p = path_.toStdString();
        // Both ways of writing end here on any failure, so a caller sees a single error carrying
        // the path.
        throw dbe::Error(dbe::code::WriteError, {p}, "Unable to write to " + p);
    }
}

}  // namespace ui
