// What the desktop session hears of a batch, on a private session bus (the test runs under
// dbus-run-session): the test's own services take the notification and portal names on a
// connection of their own and listen for the launcher entry's signal, while real batches of the
// fixtures convert.
#include "ui/conversion/DesktopSession.h"
#include "conversion/BatchService.h"
#include "conversion/TlvFilesRecord.h"
#include "core/AppSettings.h"
#include "core/BuildConfig.h"
#include "core/IniFile.h"
#include "media/LinkedEngine.h"
#include "ui/app/WinMain.h"
#include "ui/conversion/MediaList.h"

#include "Fixtures.h"
#include "ScriptedDialogs.h"
#include "TempDir.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

using namespace quarn;

namespace {

constexpr int H264Profile = 103;
const char* const Notifications = "org.freedesktop.Notifications";
const char* const Portal = "org.freedesktop.portal.Desktop";

// Everything the services heard, in the order they heard it.
struct Heard {
    QStringList events; // "inhibit", "close", "update <visible>", "notify"
    QVariantMap inhibitOptions;
    uint inhibitFlags = 0;
    QList<QVariantMap> updates;
    QStringList updateUris;
    QString summary;
    QStringList actions;
    QVariantMap hints;
};

class PortalRequest : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")
public:
    explicit PortalRequest(Heard& heard) : m_heard(heard) {}
public slots:
    void Close() { m_heard.events << "close"; }

private:
    Heard& m_heard;
};

class PortalInhibit : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Inhibit")
public:
    PortalInhibit(Heard& heard, QDBusConnection bus) : m_heard(heard), m_bus(bus) {}
public slots:
    QDBusObjectPath Inhibit(const QString&, uint flags, const QVariantMap& options) {
        m_heard.events << "inhibit";
        m_heard.inhibitFlags = flags;
        m_heard.inhibitOptions = options;
        const QString path =
            QStringLiteral("/org/freedesktop/portal/desktop/request/test/%1").arg(++m_requests);
        auto* request = new PortalRequest(m_heard);
        request->setParent(this);
        m_bus.registerObject(path, request, QDBusConnection::ExportAllSlots);
        return QDBusObjectPath(path);
    }

private:
    Heard& m_heard;
    QDBusConnection m_bus;
    int m_requests = 0;
};

class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit NotificationServer(Heard& heard) : m_heard(heard) {}
    static constexpr uint Id = 41;
public slots:
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString&,
                const QStringList& actions, const QVariantMap& hints, int) {
        m_heard.events << "notify";
        m_heard.summary = summary;
        m_heard.actions = actions;
        m_heard.hints = hints;
        return Id;
    }

private:
    Heard& m_heard;
};

class LauncherListener : public QObject {
    Q_OBJECT
public:
    explicit LauncherListener(Heard& heard) : m_heard(heard) {}
public slots:
    void Update(const QString& uri, const QVariantMap& properties) {
        m_heard.events << QStringLiteral("update %1")
                              .arg(properties.value("progress-visible").toBool() ? "shown"
                                                                                 : "hidden");
        m_heard.updateUris << uri;
        m_heard.updates << properties;
    }

private:
    Heard& m_heard;
};

// The test's own desktop services, on a connection of their own.
class DesktopServices {
public:
    explicit DesktopServices(bool withServices)
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "desktop-services")),
          m_portal(heard, m_bus), m_notifications(heard), m_launcher(heard) {
        EXPECT_TRUE(m_bus.isConnected()) << "run under dbus-run-session";
        m_bus.connect(QString(), QString(), "com.canonical.Unity.LauncherEntry", "Update",
                      &m_launcher, SLOT(Update(QString, QVariantMap)));
        if (!withServices) {
            return;
        }
        m_bus.registerObject("/org/freedesktop/portal/desktop", &m_portal,
                             QDBusConnection::ExportAllSlots);
        m_bus.registerObject("/org/freedesktop/Notifications", &m_notifications,
                             QDBusConnection::ExportAllSlots);
        EXPECT_TRUE(m_bus.registerService(Portal));
        EXPECT_TRUE(m_bus.registerService(Notifications));
    }
    ~DesktopServices() {
        m_bus.unregisterService(Portal);
        m_bus.unregisterService(Notifications);
        m_bus.unregisterObject("/org/freedesktop/portal/desktop");
        m_bus.unregisterObject("/org/freedesktop/Notifications");
        QDBusConnection::disconnectFromBus("desktop-services");
    }

    // The user clicks the notification.
    void clickNotification() {
        QDBusMessage click = QDBusMessage::createSignal("/org/freedesktop/Notifications",
                                                        Notifications, "ActionInvoked");
        click << NotificationServer::Id << QStringLiteral("default");
        m_bus.send(click);
    }

    Heard heard;

private:
    QDBusConnection m_bus;
    PortalInhibit m_portal;
    NotificationServer m_notifications;
    LauncherListener m_launcher;
};

class DesktopSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
    }

    // A main window on settings of its own in `folder`.
    std::unique_ptr<TfrmMain> openWindow(test::TempDir& folder) {
        folder.copyShippedSettings();
        IniFile ini(folder.file("quarnmkvconverter.ini"));
        ini.writeString(settings::Section, settings::OutPutDir, folder.file("out"));
        ini.writeInteger(settings::Section, settings::FormatCode, H264Profile);
        ini.writeString("formatInfo103", "paraVideoSize", "320x240");
        auto window = std::make_unique<TfrmMain>(folder.path());
        window->batch()->setProgressInterval(100);
        window->openFolder = [](const QString&) {};
        window->show();
        return window;
    }

    // The window's batch of `files`, started as the user starts it, up to its end.
    void convert(TfrmMain& window, const QStringList& files, const QString& goneBeforeStart = {}) {
        dialogs.fileAnswers.enqueue(files);
        window.Add();
        ASSERT_EQ(window.lvFiles()->model()->rowCount(), files.size());
        if (!goneBeforeStart.isEmpty()) {
            ASSERT_TRUE(QFile::remove(goneBeforeStart));
        }
        window.Start();
        ASSERT_FALSE(window.batch()->running());
    }

    static void close(std::unique_ptr<TfrmMain>& window, test::ScriptedDialogs& dialogs) {
        dialogs.answers.enqueue(true);
        window->close();
        window.reset();
    }

    test::TempDir dir;
    test::ScriptedDialogs dialogs;
};

struct EndCase {
    const char* name;
    bool goneFile; // the failing file is gone before Start instead of failing to convert
    int files;     // in the batch, as the reason counts them
    const char* summary;
};

} // namespace

// One file converts and one fails, either in its conversion (a garbled file) or before it
// (gone when the batch starts); a second file that converts makes the count plural.
TEST_F(DesktopSessionTest, ABatchKeepsTheSessionAwakeShowsOnTheLauncherAndEndsWithANotification) {
    const EndCase cases[] = {
        {"fails converting", false, 2, "1 file converted, 1 failed"},
        {"fails before", true, 2, "2 files converted, 1 failed"},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        DesktopServices services(true);
        test::TempDir folder;
        auto window = openWindow(folder);
        const QString gone = folder.file("gone.avi");
        if (c.goneFile) {
            ASSERT_TRUE(QFile::copy(fixtures::mpeg4Mp3Avi(), gone));
            convert(*window, {fixtures::h264AacMp4(), gone, fixtures::mpeg4Mp3Avi()}, gone);
        } else {
            convert(*window, {fixtures::mpeg4Mp3Avi(), fixtures::garbledMkv()});
        }
        Heard& heard = services.heard;
        ASSERT_TRUE(QTest::qWaitFor([&] { return heard.events.contains("notify"); }, 10000))
            << heard.events.join(", ").toStdString();
        QTest::qWait(50); // anything sent after the notification would have arrived

        // Awake from the start until the end: suspend and idle, the files named.
        ASSERT_FALSE(heard.events.isEmpty());
        EXPECT_EQ(heard.events.first(), "inhibit");
        EXPECT_EQ(heard.inhibitFlags, 12u);
        EXPECT_EQ(heard.inhibitOptions.value("reason").toString(),
                  QStringLiteral("Converting %1 files").arg(c.files));
        EXPECT_EQ(heard.events.count("inhibit"), 1);
        EXPECT_EQ(heard.events.count("close"), 1);
        // The launcher shows the batch while it runs and is cleared at its end, before the
        // one notification.
        const qsizetype closed = heard.events.indexOf("close");
        const qsizetype cleared = heard.events.indexOf("update hidden");
        ASSERT_GE(cleared, 0) << heard.events.join(", ").toStdString();
        EXPECT_LT(heard.events.lastIndexOf("update shown"), cleared);
        EXPECT_GT(closed, heard.events.indexOf("update shown"));
        EXPECT_EQ(heard.events.last(), "notify");
        EXPECT_EQ(heard.events.count("notify"), 1);
        EXPECT_EQ(heard.events.count("update hidden"), 1);
        ASSERT_GE(heard.updates.size(), 2);
        const QString uri = QStringLiteral("application://%1.desktop").arg(build::DesktopId);
        EXPECT_EQ(heard.updateUris, QStringList(heard.updates.size(), uri));
        const QVariantMap first = heard.updates.first();
        EXPECT_EQ(first.value("count").toLongLong(), c.files);
        EXPECT_TRUE(first.value("count-visible").toBool());
        double progress = 0;
        for (qsizetype i = 0; i + 1 < heard.updates.size(); ++i) {
            const double p = heard.updates[i].value("progress").toDouble();
            EXPECT_GE(p, progress);
            EXPECT_LE(p, 1.0);
            progress = p;
        }
        EXPECT_GT(progress, 0.0);
        const QVariantMap last = heard.updates.last();
        EXPECT_FALSE(last.value("progress-visible").toBool());
        EXPECT_FALSE(last.value("count-visible").toBool());
        // The counts, and a default action that brings the window forward.
        EXPECT_EQ(heard.summary, c.summary);
        EXPECT_EQ(heard.actions.value(0), "default");
        EXPECT_EQ(heard.hints.value("desktop-entry").toString(), build::DesktopId);

        window->showMinimized();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->isMinimized(); }, 5000));
        services.clickNotification();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isMinimized(); }, 5000));
        EXPECT_TRUE(window->isVisible());
        close(window, dialogs);
    }
}

// Nobody answers on the bus: the batch converts as it would without one, and nothing is held.
TEST_F(DesktopSessionTest, WithoutServicesABatchFinishesNormally) {
    DesktopServices listener(false);
    auto window = openWindow(dir);
    convert(*window, {fixtures::mpeg4Mp3Avi(), fixtures::h264AacMp4()});
    MediaListModel* model = window->lvFiles()->model();
    EXPECT_EQ(model->row(0).outcome, RowOutcome::Finished);
    EXPECT_EQ(model->row(1).outcome, RowOutcome::Finished);
    auto* session = window->findChild<DesktopSession*>();
    ASSERT_NE(session, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return session->inhibitor().isEmpty(); }, 10000));
    // The launcher was told all the same (a signal needs no listener).
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return listener.heard.events.contains("update hidden"); }, 10000));
    close(window, dialogs);
}

// A long pause lets the session sleep again; resuming asks anew.
TEST_F(DesktopSessionTest, ALongPauseReleasesAndResumingInhibitsAgain) {
    DesktopServices services(true);
    IniFile settings(dir.file("settings.ini"));
    settings.writeString("settings", "OutPutDir", dir.file("out"));
    BatchService batch(linkedEngine(), settings);
    batch.setProgressInterval(100);
    DesktopSession session(batch, nullptr, "example.test");
    session.setLongPause(200);
    ConversionProfile profile;
    profile.extension = "mkv";
    profile.para = {{"paraVideoEncoder", "mpeg4"},
                    {"paraAudioEncoder", "libvorbis"},
                    {"paraVideoSize", "320x240"}};
    TlvFilesRecord job;
    job.SourceFile = fixtures::redThenBlue12s();
    QSet<QString> taken;
    Heard& heard = services.heard;
    bool paused = false;
    QObject::connect(&batch, &BatchService::rowProgress, [&] {
        if (!paused) {
            paused = true;
            batch.pause();
        }
    });
    ASSERT_TRUE(batch.start({batch.plan(0, job, profile, taken, {}, {})}).isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.events.contains("close"); }, 20000))
        << heard.events.join(", ").toStdString();
    EXPECT_TRUE(batch.running());
    EXPECT_TRUE(session.inhibitor().isEmpty());
    batch.resume();
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.events.count("inhibit") == 2; }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !batch.running(); }, 120000));
    // The release is sent before the notification, which may still be on its way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.events.contains("notify"); }, 10000));
    EXPECT_EQ(heard.events.count("close"), 2);
    EXPECT_EQ(heard.events.count("notify"), 1);
}

#include "DesktopSessionTest.moc"
