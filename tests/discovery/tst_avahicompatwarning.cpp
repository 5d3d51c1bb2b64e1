// Avahi's DNS-SD compatibility library prints a warning meant for
// developers on the console of every program that calls it, unless
// AVAHI_COMPAT_NOWARN is set; the binding sets it, so users never see it.
// The call runs in a child process of this test, whose standard error is
// looked at, with no D-Bus system bus within reach.

#include "discovery/dnssdlibrary.h"

#include <QProcess>
#include <QtTest>

namespace {

const char ChildMode[] = "TARVIK_TEST_BROWSE_ONCE";
constexpr int NoLibrary = 77;

// The child: one browse through the process-wide binding.
int browseOnce()
{
    DnsSdLibrary *dnsSd = DnsSdLibrary::instance();
    if (!dnsSd->load())
        return NoLibrary;
    DNSServiceRef browse = nullptr;
    if (dnsSd->DNSServiceBrowse(&browse, 0, 0, "_lxi._tcp", nullptr, nullptr, nullptr) ==
        kDNSServiceErr_NoError)
        dnsSd->DNSServiceRefDeallocate(browse);
    return 0;
}

}  // namespace

class TestAvahiCompatWarning : public QObject
{
    Q_OBJECT

private slots:
    void noDeveloperWarningOnTheConsole();
};

void TestAvahiCompatWarning::noDeveloperWarningOnTheConsole()
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("AVAHI_COMPAT_NOWARN"));
    environment.insert(QString::fromLatin1(ChildMode), QStringLiteral("1"));
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
                       QStringLiteral("unix:path=/nonexistent"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(child.waitForFinished(30000));
    if (child.exitCode() == NoLibrary)
        QSKIP("no DNS-SD library is installed");
    QCOMPARE(child.exitCode(), 0);
    const QByteArray errors = child.readAllStandardError();
    QVERIFY2(!errors.contains("compatibility layer"), errors.constData());
}

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet(ChildMode))
        return browseOnce();
    QCoreApplication application(argc, argv);
    TestAvahiCompatWarning test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_avahicompatwarning.moc"
