#include "PICollection.h"
#include "ZV_base.h"
#include "ZV_commands.h"
#include "gserial.h"
#include "startup_units.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QtTest>

namespace {

std::vector<const PIGSerial*> registeredSerialDevices()
{
    std::vector<const PIGSerial*> r;
    for (const PIObject* element : PICollection::groupElements(PIIODevice::registryGroup))
        if (auto* serial = dynamic_cast<const PIGSerial*>(element))
            r.push_back(serial);
    return r;
}

} // namespace

// A program of three units that include the library's chief header, as the library's own units do.
class TestZVStartup : public QObject {
    Q_OBJECT
private slots:
    void organisationOfAProgramThatSetsNone();
    void ranOnceBeforeTheProgramsUnits();
    void laterRunsDoNothing();
    void oneSerialDeviceRegistered();
    void libraryObjects();
};

void TestZVStartup::organisationOfAProgramThatSetsNone()
{
    QCOMPARE(QCoreApplication::organizationName(), QString("ZVK"));
    QCOMPARE(QCoreApplication::organizationDomain(), QString("org"));
}

void TestZVStartup::ranOnceBeforeTheProgramsUnits()
{
    QVERIFY(__ZV_Base_Initializer__::inited);
    // The library's units ran the start-up while the library was loaded, before any unit of the program.
    const StartupSeen a = seenByUnitA();
    QVERIFY(a.inited);
    QCOMPARE(a.organizationName, QString("ZVK"));
    QCOMPARE(a.organizationDomain, QString("org"));
    QCOMPARE(nameAfterUnitBStartup(), QString("Local"));
}

void TestZVStartup::laterRunsDoNothing()
{
    QCoreApplication::setOrganizationName("Other");
    QCoreApplication::setOrganizationDomain("example");
    {
        const __ZV_Base_Initializer__ again;
    }
    QCOMPARE(QCoreApplication::organizationName(), QString("Other"));
    QCOMPARE(QCoreApplication::organizationDomain(), QString("example"));
    QCOMPARE(registeredSerialDevices().size(), size_t(1));
    QCoreApplication::setOrganizationName("ZVK");
    QCoreApplication::setOrganizationDomain("org");
}

void TestZVStartup::oneSerialDeviceRegistered()
{
    // The start-up and the device's own unit both register one; the collection keeps one.
    const std::vector<const PIGSerial*> devices = registeredSerialDevices();
    QCOMPARE(devices.size(), size_t(1));
    QCOMPARE(devices.front()->name(), PIString("__S__collection_PIGSerial__"));
    auto* another = new PIGSerial();
    QVERIFY(!PICollection::addToGroup(PIIODevice::registryGroup, another));
    delete another;

    std::unique_ptr<PIIODevice> created(PIIODevice::createFromFullPath("gser://0:0:1:/dev/ttyS1:9600:8:N:1"));
    QVERIFY(dynamic_cast<PIGSerial*>(created.get()));
}

void TestZVStartup::libraryObjects()
{
    QVERIFY(ZVK::connection.name().isEmpty());
    QVERIFY(!ZVK::commandsDB.db.isOpen());
    QVERIFY(ZVK::commandsDB.devices.isEmpty());
    // The library's resource bundle is there without initAbout.
    QVERIFY(QFileInfo::exists(":/AUTHORS.txt"));
    QVERIFY(QFileInfo::exists(":/icons/ZV_designer.png"));
}

QTEST_GUILESS_MAIN(TestZVStartup)
#include "tst_zv_startup.moc"
