/*
 * Registers a title by holding a lock file named after it in a per-user folder, and tells whether
 * a title is taken by trying that lock. A TitleLock holds its lock from construction to
 * destruction. titleRegistered takes the lock and releases it at once when nobody holds it.
 * topLevelWindowExists adds the X11 window titles to this check.
 */
#include "window_titles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

namespace ui {
namespace {

QString lockPath(const QString& title) {
    // Base64url turns any title into a valid file name. A title whose encoding exceeds 200 bytes
    // is named by its SHA-256 hex digest instead.
    QByteArray name = title.toUtf8().toBase64(QByteArray::Base64UrlEncoding |
                                             QByteArray::OmitTrailingEquals);
    // File names are at most 255 bytes; long titles go by their hash.
    if (name.size() > 200)
        name = "h-" + QCryptographicHash::hash(title.toUtf8(), QCryptographicHash::Sha256)
                          .toHex();
    return titleRegistryFolder() + QLatin1Char('/') + QString::fromLatin1(name) +
           QStringLiteral(".lock");
}

}  // namespace

QString titleRegistryFolder() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty()) base = QDir::tempPath();
    const QString dir = base + QStringLiteral("/dannik-titles");
    QDir().mkpath(dir);
    return dir;
}

TitleLock::TitleLock(const QString& title)
    : title_(title), lock_(std::make_unique<QLockFile>(lockPath(title))) {
    lock_->setStaleLockTime(0);
    // A timeout of 0 tries once without waiting; held() reports whether that attempt succeeded.
    lock_->tryLock(0);
}

TitleLock::~TitleLock() = default;

bool TitleLock::held() const { return lock_->isLocked(); }

bool titleRegistered(const QString& title) {
    QLockFile probe(lockPath(title));
    probe.setStaleLockTime(0);
    // Getting the probe lock means no holder existed, so it is released at once. A title held by
    // this process's own TitleLock makes the attempt fail and counts as registered.
    if (probe.tryLock(0)) {
        probe.unlock();
        return false;
    }
    return true;
}

bool topLevelWindowExists(const QString& title) {
    return titleRegistered(title) || x11TopLevelTitles().contains(title);
}

}  // namespace ui
