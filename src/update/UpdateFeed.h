// The version feed: where it comes from, how it is fetched and stored, how one value is read
// from it and how versions compare. No widgets. UI thread only (FeedDownload lives on the
// thread that created it and reports there).
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <stdexcept>

class QNetworkAccessManager;
class QNetworkReply;

namespace quarn {

class IniFile;

// A feed file that cannot be read, is not well-formed XML, carries a document type definition
// (refused, so no entity is ever expanded) or nests its elements deeper than MaxFeedDepth.
class XmlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A version text that is not a number.
class VersionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The largest feed accepted, in bytes; a bigger response is refused unread.
inline constexpr qint64 MaxFeedSize = 1024 * 1024;
// The deepest nesting of elements accepted, the root being level 1; the feed itself uses two.
inline constexpr int MaxFeedDepth = 64;

// The feed address of this build; tests replace it (an empty address checks nothing).
QString builtInFeedAddress();
void setBuiltInFeedAddress(const QString& address);
// The address to fetch: "UpdateFeed" in section "settings" when present, else the built-in one.
QString feedAddress(const IniFile& ini);
// Where the downloaded feed is kept: "quarnnet.xml" in the program's cache folder; empty when
// the platform has no cache folder.
QString feedCacheFile();

// Reads one value from an XML file. `path` names elements from the root down, separated by
// `delimiter`. Returns "" when the root's name differs from the first name (case-sensitive) or
// an element on the way is missing; the attribute's value when `attributeName` (blanks
// ignored) is not empty, otherwise the last element's text; "error" when the last node has no
// such attribute. Throws XmlError when the file cannot be read, is not well-formed, is larger
// than MaxFeedSize, has a DOCTYPE or nests elements deeper than MaxFeedDepth.
QString ReadXmlValue(const QString& fileName, const QString& path, const QString& attributeName,
                     const QString& delimiter);

// A version text as a number: blanks around it ignored, "." as the decimal point whatever the
// locale; throws VersionError when it is not a finite number ("'x' is not a valid floating
// point value").
double versionNumber(const QString& text);
// True when `latest` is a higher number than `own` (" 3.300 " < "3.31"; " 3.1000 " < "3.2").
bool isNewerVersion(const QString& own, const QString& latest);

// One HTTP GET of a feed into a file. The request carries the headers Accept "text/html, */*"
// and User-Agent "Mozilla/3.0 (compatible; Indy Library)", keeps cookies for the session,
// gives up after the read time-out without data and refuses a body larger than MaxFeedSize.
// The wait is asynchronous: the caller's event loop runs on and the result arrives as
// finished(). Owned by its parent; destroying it abandons the request.
class FeedDownload : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultTimeoutMs = 15000;

    explicit FeedDownload(QObject* parent = nullptr);
    ~FeedDownload() override;

    // Starts the download, abandoning one still running. False when the address is not an
    // http or https address (nothing started, no signal). Otherwise finished() follows: true
    // when the whole body arrived with a success status and was written to `fileName`
    // (atomically, replacing it); false on any failure, and then no file is written.
    bool DownloadToFile(const QString& address, const QString& fileName);
    // Abandons a running download; no finished() follows.
    void abort();
    bool pending() const { return !m_reply.isNull(); }
    void setTimeout(int milliseconds) { m_timeout = milliseconds; }

signals:
    void finished(bool ok);

private:
    void onReadyRead();
    void onFinished();
    bool writeFile() const;

    QNetworkAccessManager* m_manager;
    QPointer<QNetworkReply> m_reply;
    QByteArray m_body;
    QString m_fileName;
    bool m_tooLarge = false;
    int m_timeout = DefaultTimeoutMs;
};

} // namespace quarn
