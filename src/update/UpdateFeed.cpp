/*
 * Supplies the update check's pieces: the feed address (from the settings or a replaceable
 * built-in default), the cache file path, a guarded read of one value from an XML file, a
 * locale-independent comparison of version numbers and an asynchronous HTTP(S) download of the
 * feed into a file. A download runs in order: DownloadToFile starts the request, onReadyRead
 * collects the body up to a cap and onFinished checks the outcome, writes the file and emits
 * finished(). m_reply, m_body and m_tooLarge hold one request's state, so abort() runs first
 * whenever a request starts or the object is destroyed. ReadXmlValue checks size and structure
 * before it builds a DOM tree.
 */
#include "update/UpdateFeed.h"

#include "core/AppSettings.h"
#include "core/BuildConfig.h"
#include "core/IniFile.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>
#include <QXmlStreamReader>

#include <cmath>

namespace quarn {

namespace {

// A process-wide value that starts as the build's constant; setBuiltInFeedAddress replaces it, and
// feedAddress falls back to it when the settings name no address.
QString g_builtInFeedAddress = QString::fromLatin1(build::UpdateFeedUrl);

// Why a feed is refused before it is built into a tree; empty when it is not. A DOCTYPE is
// refused so that no entity is ever expanded. So is a nesting deeper than MaxFeedDepth: the tree
// takes time quadratic in the depth to build and recurses once per level to take apart, so a
// feed of under 1 MiB would hold the program for minutes and then overflow its stack. The
// reader here keeps its own stack; it stops at the first error, which the tree then reports.
QString refusal(const QByteArray& data) {
    QXmlStreamReader reader(data);
    // Counts the elements open at the moment: the root makes it 1, so a nesting exactly
    // MaxFeedDepth deep passes and the next StartElement is refused.
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            return QStringLiteral("has a document type definition, which is refused");
        case QXmlStreamReader::StartElement:
            if (++depth > MaxFeedDepth) {
                return QStringLiteral("nests elements deeper than %1 levels, which is refused")
                    .arg(MaxFeedDepth);
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Invalid:
            return QString();
        default:
            break;
        }
    }
    return QString();
}

// Returns the first direct child whose node name matches exactly, case included; a later sibling
// with the same name is never reached, and a null node means none was found.
QDomNode firstChildNamed(const QDomNode& node, const QString& name) {
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.nodeName() == name) {
            return child;
        }
    }
    return {};
}

} // namespace

QString builtInFeedAddress() {
    return g_builtInFeedAddress;
}

void setBuiltInFeedAddress(const QString& address) {
    g_builtInFeedAddress = address;
}

QString feedAddress(const IniFile& ini) {
    return ini.readString(settings::Section, settings::UpdateFeed, builtInFeedAddress());
}

QString feedCacheFile() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    // When no cache location exists the result is empty, so callers must check for it before
    // downloading or reading.
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("quarnnet.xml"));
}

QString ReadXmlValue(const QString& fileName, const QString& path, const QString& attributeName,
                     const QString& delimiter) {
    // An empty delimiter takes the whole path as a single name, which then only has to match the
    // root element.
    const QStringList names = delimiter.isEmpty() ? QStringList{path} : path.split(delimiter);

    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        throw XmlError(
            QStringLiteral("Cannot open %1: %2").arg(fileName, file.errorString()).toStdString());
    }
    // Reading one byte past the limit finds an oversized file without reading all of it: a file of
    // exactly 1,048,576 bytes passes, while one of 1,048,577 bytes or more is refused.
    const QByteArray data = file.read(MaxFeedSize + 1);
    if (data.size() > MaxFeedSize) {
        throw XmlError(QStringLiteral("%1 is larger than %2 bytes")
                           .arg(fileName)
                           .arg(MaxFeedSize)
                           .toStdString());
    }
    // The stream check comes before setContent, so a DOCTYPE or a deep nesting never reaches the
    // DOM builder.
    if (const QString reason = refusal(data); !reason.isEmpty()) {
        throw XmlError(QStringLiteral("%1 %2").arg(fileName, reason).toStdString());
    }
    QDomDocument document;
    QString message;
    int line = 0;
    int column = 0;
    if (!document.setContent(data, &message, &line, &column)) {
        throw XmlError(QStringLiteral("%1 is not well-formed XML: %2 (line %3, column %4)")
                           .arg(fileName, message)
                           .arg(line)
                           .arg(column)
                           .toStdString());
    }

    QDomNode node = document.documentElement();
    if (node.nodeName() != names.first()) {
        return QString();
    }
    for (qsizetype i = 1; i < names.size(); ++i) {
        node = firstChildNamed(node, names[i]);
        if (node.isNull()) {
            return QString();
        }
    }
    const QString attribute = attributeName.trimmed();
    if (attribute.isEmpty()) {
        // For an element this is the text of all its descendants joined together; for any other
        // node it is the node's own value.
        return node.isElement() ? node.toElement().text() : node.nodeValue();
    }
    const QDomElement element = node.toElement();
    if (element.isNull() || !element.hasAttribute(attribute)) {
        // "error" tells a missing attribute apart from a missing element, which returns "".
        return QStringLiteral("error");
    }
    return element.attribute(attribute);
}

double versionNumber(const QString& text) {
    // The feed and the program's own version text both use a point, whatever the user's locale.
    QLocale c = QLocale::c();
    // The C locale with group separators rejected reads "3.31" as 3.31 and refuses "1,000",
    // whatever the user's locale is.
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = c.toDouble(text.trimmed(), &ok);
    // This also refuses texts that parse but are not finite, such as an infinity.
    if (!ok || !std::isfinite(value)) {
        throw VersionError(
            QStringLiteral("'%1' is not a valid floating point value").arg(text).toStdString());
    }
    return value;
}

bool isNewerVersion(const QString& own, const QString& latest) {
    // The texts are compared as decimal numbers, not part by part: "3.10" becomes 3.1 and "3.9"
    // becomes 3.9, so "3.9" counts as the newer one.
    const double ownNumber = versionNumber(own);
    return versionNumber(latest) > ownNumber;
}

FeedDownload::FeedDownload(QObject* parent)
    : QObject(parent), m_manager(new QNetworkAccessManager(this)) {
    // Cookies a server sets are kept for the rest of the session (and sent after redirects).
    m_manager->setCookieJar(new QNetworkCookieJar(m_manager));
}

FeedDownload::~FeedDownload() {
    // Aborting here disconnects any running reply, so finished() is never emitted for a
    // FeedDownload that is being destroyed.
    abort();
}

bool FeedDownload::DownloadToFile(const QString& address, const QString& fileName) {
    // This clears an earlier request first, so its reply can neither emit finished() nor add bytes
    // to the new body.
    abort();
    // StrictMode refuses ill-formed addresses; together with the scheme test, only http and https
    // go ahead, and a refusal starts nothing.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || fileName.isEmpty() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        return false;
    }
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "text/html, */*");
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QByteArrayLiteral("Mozilla/3.0 (compatible; Indy Library)"));
    request.setTransferTimeout(m_timeout);
    // All per-request state is reset before get(), because the slots connected below read these
    // members.
    m_fileName = fileName;
    m_body.clear();
    m_tooLarge = false;
    m_reply = m_manager->get(request);
    // Qt stops reading from the socket when this much waits unread.
    m_reply->setReadBufferSize(MaxFeedSize + 1);
    connect(m_reply, &QNetworkReply::readyRead, this, &FeedDownload::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &FeedDownload::onFinished);
    return true;
}

void FeedDownload::abort() {
    if (QNetworkReply* reply = m_reply.data()) {
        // m_reply is cleared and the reply disconnected before abort(), so the finished signal
        // that abort() may emit never reaches onFinished.
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    m_body.clear();
}

void FeedDownload::onReadyRead() {
    if (!m_reply || m_tooLarge) {
        return;
    }
    // A declared Content-Length above the cap ends the download at the first chunk, even before
    // that many bytes have arrived.
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    // This reads at most one byte more than the room left: with 1,048,000 bytes held it takes up
    // to 577, which is enough to see that the cap was passed.
    m_body += m_reply->read(MaxFeedSize + 1 - m_body.size());
    if (m_body.size() > MaxFeedSize || (length.isValid() && length.toLongLong() > MaxFeedSize)) {
        m_tooLarge = true;
        m_body.clear();
        // The error that abort() leaves on the reply, together with m_tooLarge, makes onFinished
        // report false.
        m_reply->abort(); // finished() follows
    }
}

void FeedDownload::onFinished() {
    QNetworkReply* reply = m_reply.data();
    if (!reply) {
        return;
    }
    // m_reply is cleared before finished() is emitted, so pending() is already false and a handler
    // may start the next download.
    m_reply = nullptr;
    reply->deleteLater();
    bool ok = reply->error() == QNetworkReply::NoError && !m_tooLarge;
    if (ok) {
        m_body += reply->read(MaxFeedSize + 1 - m_body.size());
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Bytes still unread mean the body went past the cap. The status must be 2xx, so 304
        // becomes 3 and fails. writeFile runs only when every other test has passed.
        ok = m_body.size() <= MaxFeedSize && reply->bytesAvailable() == 0 &&
             (!status.isValid() || status.toInt() / 100 == 2) && writeFile();
    }
    m_body.clear();
    emit finished(ok);
}

bool FeedDownload::writeFile() const {
    // The parent folder is created first; QSaveFile writes to a temporary file and commit()
    // replaces the target only on success, so a failed write leaves the old file as it was.
    QDir().mkpath(QFileInfo(m_fileName).absolutePath());
    QSaveFile file(m_fileName);
    return file.open(QIODevice::WriteOnly) && file.write(m_body) == m_body.size() && file.commit();
}

} // namespace quarn
