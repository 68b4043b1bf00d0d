// The feed's parts: reading one value from an XML file, the version comparison (also under a
// German locale) and the download against a local HTTP server.
#include "update/UpdateFeed.h"

#include "FeedServer.h"
#include "TempDir.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace quarn;

namespace {

QString writeFile(const test::TempDir& dir, const QByteArray& text) {
    static int n = 0;
    const QString path = dir.file(QStringLiteral("feed%1.xml").arg(++n));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
}

TEST(ReadXmlValue, Walk) {
    struct Case {
        QByteArray xml;
        QString path;
        QString attribute;
        QString expected;
    };
    const QString versionPath = "XMLPackage.videoversion";
    const Case cases[] = {
        {R"(<XMLPackage><videoversion number="3.31"/></XMLPackage>)", versionPath, "number",
         "3.31"},
        // blanks around the attribute's name are ignored
        {R"(<XMLPackage><videoversion number="3.31"/></XMLPackage>)", versionPath, "  number ",
         "3.31"},
        // a root whose name differs only in letter case
        {R"(<xmlpackage><videoversion number="3.31"/></xmlpackage>)", versionPath, "number", ""},
        {R"(<Other><videoversion number="3.31"/></Other>)", versionPath, "number", ""},
        // a missing element; an element's name differing in case; a grandchild is not a child
        {R"(<XMLPackage><audioversion number="1"/></XMLPackage>)", versionPath, "number", ""},
        {R"(<XMLPackage><VideoVersion number="1"/></XMLPackage>)", versionPath, "number", ""},
        {R"(<XMLPackage><a><videoversion number="1"/></a></XMLPackage>)", versionPath, "number",
         ""},
        // a missing attribute
        {R"(<XMLPackage><videoversion value="3.31"/></XMLPackage>)", versionPath, "number",
         "error"},
        {R"(<XMLPackage><videoversion Number="3.31"/></XMLPackage>)", versionPath, "number",
         "error"},
        // the first child of that name wins
        {R"(<XMLPackage><videoversion number="1.5"/><videoversion number="9"/></XMLPackage>)",
         versionPath, "number", "1.5"},
        // no attribute name: the element's text
        {R"(<XMLPackage><videoversion> 3.4 </videoversion></XMLPackage>)", versionPath, "  ",
         " 3.4 "},
        {R"(<XMLPackage><videoversion>3.<b>5</b></videoversion></XMLPackage>)", versionPath, "",
         "3.5"},
        // the root alone
        {R"(<XMLPackage number="7"/>)", "XMLPackage", "number", "7"},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        EXPECT_EQ(ReadXmlValue(writeFile(dir, c.xml), c.path, c.attribute, "."), c.expected)
            << c.xml.constData();
    }
    // Nested as deep as accepted: the text below the version element is still read.
    const int below = MaxFeedDepth - 2;
    const QByteArray deepest = "<XMLPackage><videoversion>" + QByteArray("<b>").repeated(below) +
                               "3.5" + QByteArray("</b>").repeated(below) +
                               "</videoversion></XMLPackage>";
    EXPECT_EQ(ReadXmlValue(writeFile(dir, deepest), versionPath, "", "."), "3.5");
}

// A feed whose version element holds `levels` more elements, one inside the other.
QByteArray nested(int levels) {
    return R"(<XMLPackage><videoversion number="9">)" + QByteArray("<a>").repeated(levels) +
           QByteArray("</a>").repeated(levels) + "</videoversion></XMLPackage>";
}

TEST(ReadXmlValue, RefusedDocumentsThrow) {
    test::TempDir dir;
    const QByteArray refused[] = {
        // not well-formed (an HTML error page)
        "<html><body><p>Not found<br></body></html>",
        "",
        "3.31",
        // a DTD, with or without entities to expand
        "<!DOCTYPE html><html><body>Not found</body></html>",
        R"(<?xml version="1.0"?><!DOCTYPE XMLPackage [<!ENTITY a "aaaaaaaaaa">)"
        R"(<!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;"><!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;">]>)"
        R"(<XMLPackage><videoversion number="&c;"/></XMLPackage>)",
        // larger than 1 MiB
        "<XMLPackage><videoversion number=\"9\"/>" + QByteArray(MaxFeedSize, ' ') + "</XMLPackage>",
        // nested one level deeper than accepted
        nested(MaxFeedDepth - 1),
        // nested 140000 levels in under 1 MiB: building the tree took minutes, taking it apart
        // overflowed the stack
        nested(140000),
    };
    for (const QByteArray& xml : refused) {
        EXPECT_THROW(ReadXmlValue(writeFile(dir, xml), "XMLPackage.videoversion", "number", "."),
                     XmlError)
            << xml.left(80).constData();
    }
    EXPECT_THROW(ReadXmlValue(dir.file("missing.xml"), "XMLPackage", "", "."), XmlError);
}

// The comparison as floating-point numbers with "." as the decimal point.
void checkVersions() {
    struct Case {
        const char* own;
        const char* latest;
        bool newer;
    };
    const Case cases[] = {
        {" 3.300 ", "3.3", false},   {" 3.300 ", "3.30", false},   {" 3.300 ", "3.31", true},
        {" 3.300 ", "3.2", false},   {" 3.1000 ", "3.2", true},    {" 3.300 ", " 4 ", true},
        {" 3.300 ", "3.299", false}, {" 3.300 ", "\t3.4\n", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isNewerVersion(c.own, c.latest), c.newer) << c.own << " / " << c.latest;
    }
    EXPECT_DOUBLE_EQ(versionNumber(" 3.1000 "), 3.1);
    for (const char* notANumber : {"", "error", "3,31", "3.10.0.0", "1,000.5", "nan", "inf"}) {
        EXPECT_THROW(isNewerVersion(" 3.300 ", notANumber), VersionError) << notANumber;
    }
    try {
        versionNumber("error");
    } catch (const VersionError& e) {
        EXPECT_STREQ(e.what(), "'error' is not a valid floating point value");
    }
}

TEST(VersionComparison, PointAsDecimalSeparator) {
    checkVersions();
}

TEST(VersionComparison, UnderAGermanLocale) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ASSERT_EQ(QLocale().decimalPoint(), ",");
    checkVersions();
    QLocale::setDefault(before);
}

class FeedDownloadTest : public ::testing::Test {
protected:
    // Downloads the server's answer into target(); the result of finished().
    bool download() {
        QSignalSpy done(&loader, &FeedDownload::finished);
        EXPECT_TRUE(loader.DownloadToFile(server.address(), target()));
        EXPECT_TRUE(done.wait(10000));
        return done.value(0).value(0).toBool();
    }
    QString target() const { return dir.file("cache/quarnnet.xml"); }
    QByteArray stored() const {
        QFile f(target());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }

    test::TempDir dir;
    test::FeedServer server;
    FeedDownload loader;
};

TEST_F(FeedDownloadTest, BodyIsWrittenWithTheRequestHeaders) {
    server.respond(200, test::FeedServer::feed("3.31"));
    EXPECT_TRUE(download());
    EXPECT_EQ(stored(), test::FeedServer::feed("3.31"));
    ASSERT_EQ(server.requests.size(), 1);
    const QByteArray request = server.requests[0];
    EXPECT_TRUE(request.startsWith("GET /update/quarnnet.xml HTTP/1.1\r\n")) << request.data();
    EXPECT_TRUE(request.contains("\r\nAccept: text/html, */*\r\n")) << request.data();
    EXPECT_TRUE(request.contains("\r\nUser-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"))
        << request.data();
    // Only the final file exists: written under a temporary name, then renamed.
    EXPECT_EQ(QDir(dir.file("cache")).entryList(QDir::Files), QStringList{"quarnnet.xml"});
}

TEST_F(FeedDownloadTest, FailuresWriteNothing) {
    server.respond(200, test::FeedServer::feed("1.0"));
    ASSERT_TRUE(download());
    const QByteArray first = stored();
    for (int status : {404, 500}) {
        server.respond(status, test::FeedServer::feed("9.9"));
        EXPECT_FALSE(download()) << status;
        EXPECT_EQ(stored(), first) << status;
    }
    // More than 1 MiB: refused, whatever the body holds.
    server.respond(200, QByteArray(MaxFeedSize + 1, 'x'));
    EXPECT_FALSE(download());
    EXPECT_EQ(stored(), first);
    // Exactly 1 MiB is accepted.
    server.respond(200, QByteArray(MaxFeedSize, 'y'));
    EXPECT_TRUE(download());
    EXPECT_EQ(stored().size(), MaxFeedSize);
}

TEST_F(FeedDownloadTest, ASilentServerTimesOut) {
    loader.setTimeout(300);
    EXPECT_FALSE(download());
    EXPECT_EQ(server.requests.size(), 1);
    EXPECT_FALSE(QFile::exists(target()));
    EXPECT_FALSE(loader.pending());
}

TEST_F(FeedDownloadTest, OnlyHttpAddressesStartAndAbortIsSilent) {
    for (const char* address : {"", "file:///etc/passwd", "ftp://127.0.0.1/x", "not an address"}) {
        EXPECT_FALSE(loader.DownloadToFile(address, target())) << address;
    }
    QSignalSpy done(&loader, &FeedDownload::finished);
    ASSERT_TRUE(loader.DownloadToFile(server.address(), target()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests.size() == 1; }, 5000));
    loader.abort();
    EXPECT_FALSE(loader.pending());
    server.answerWaiting();
    QTest::qWait(200);
    EXPECT_EQ(done.size(), 0);
    EXPECT_FALSE(QFile::exists(target()));
}

} // namespace
