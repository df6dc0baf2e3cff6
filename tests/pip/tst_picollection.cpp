#include "PICollection.h"
#include "PIIODevice.h"
#include "PIStringList.h"

#include <QtTest>

namespace {

// A device with two settings in its full path, "tdev://path:speed".
class TestDevice : public PIIODevice {
public:
    // alive rises and falls with construction and destruction, so a change in it shows an object
    // was made or deleted.
    TestDevice() { ++alive; }
    ~TestDevice() override { --alive; }
    const char* className() const override { return "TestDevice"; }
    PIString fullPathPrefix() const override { return "tdev"; }
    // The copy starts with default path and speed; the full path's fields then set them.
    PIIODevice* copy() const override { return new TestDevice(); }

    int speed = 0;
    static int alive;

protected:
    PIString constructFullPathDevice() const override { return path() + ":" + PIString::fromNumber(speed); }
    void configureFromFullPathDevice(const PIString& fields) override
    {
        // For "/dev/ttyS2:9600" the pieces are "/dev/ttyS2" and "9600"; without a second piece
        // speed keeps its value.
        const PIStringList pieces = fields.split(":");
        setPath(pieces.at(0));
        if (pieces.size() > 1)
            speed = pieces.at(1).toInt();
    }
};

int TestDevice::alive = 0;

// A device that cannot be created by full path.
class FixedDevice : public PIIODevice {
public:
    // Overrides no copy(), so a full path with prefix "fixed" yields no device.
    const char* className() const override { return "FixedDevice"; }
    PIString fullPathPrefix() const override { return "fixed"; }
};

class Plain : public PIObject {
public:
    const char* className() const override { return "Plain"; }
};

} // namespace

class TestPICollection : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void oneObjectPerClassAndGroup();
    void adderNamesAndDeletesRefused();
    void createFromFullPath_data();
    void createFromFullPath();
    void configureFromFullPath_data();
    void configureFromFullPath();
};

void TestPICollection::initTestCase()
{
    // The collection keeps these prototypes for the rest of the run; TestDevice being here is what
    // makes the later adder to this group refused.
    QVERIFY(PICollection::addToGroup(PIIODevice::registryGroup, new TestDevice()));
    QVERIFY(PICollection::addToGroup(PIIODevice::registryGroup, new FixedDevice()));
}

void TestPICollection::oneObjectPerClassAndGroup()
{
    auto* first = new Plain();
    QVERIFY(PICollection::addToGroup("plain", first));
    Plain second;
    // A second Plain in the same group is refused while the first stays, and a null object is
    // refused too.
    QVERIFY(!PICollection::addToGroup("plain", &second));
    QVERIFY(!PICollection::addToGroup("plain", nullptr));
    // Groups are apart: the same class may sit in another one.
    QVERIFY(PICollection::addToGroup("other", new Plain()));

    // Only the first object remains, and an unknown group gives an empty list.
    const std::vector<const PIObject*> plain = PICollection::groupElements("plain");
    QCOMPARE(plain.size(), size_t(1));
    QCOMPARE(plain.front(), first);
    QVERIFY(PICollection::groupElements("nothing here").empty());
}

void TestPICollection::adderNamesAndDeletesRefused()
{
    const int before = TestDevice::alive;
    // TestDevice already sits in the registry group, so this adder is refused and deletes the
    // object it was given, which alive confirms.
    PICollection::CollectionAdder refused(PIIODevice::registryGroup, new TestDevice(), "second");
    QCOMPARE(TestDevice::alive, before);

    // In a fresh group the adder succeeds and gives the object the name passed in; its class id is
    // the hash of the class name.
    PICollection::CollectionAdder taken("adder group", new TestDevice(), PIIODevice::registeredName("TestDevice"));
    const std::vector<const PIObject*> group = PICollection::groupElements("adder group");
    QCOMPARE(group.size(), size_t(1));
    QCOMPARE(group.front()->name(), PIString("__S__collection_TestDevice__"));
    QCOMPARE(group.front()->classNameID(), PIString("TestDevice").hash());
}

void TestPICollection::createFromFullPath_data()
{
    QTest::addColumn<QString>("fullPath");
    QTest::addColumn<bool>("created");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("speed");

    QTest::newRow("registered prefix") << "tdev:///dev/ttyS2:9600" << true << "/dev/ttyS2" << 9600;
    QTest::newRow("settings left out") << "tdev://name" << true << "name" << 0;
    QTest::newRow("unknown prefix") << "nope:///dev/ttyS2:9600" << false << "" << 0;
    // Prefixes match case-sensitively.
    QTest::newRow("prefix differs in case") << "TDEV:///dev/ttyS2:9600" << false << "" << 0;
    // Without "://" nothing is created.
    QTest::newRow("no separator") << "tdev:/dev/ttyS2" << false << "" << 0;
    QTest::newRow("empty") << "" << false << "" << 0;
    QTest::newRow("prototype without copy") << "fixed://x" << false << "" << 0;
}

void TestPICollection::createFromFullPath()
{
    QFETCH(QString, fullPath);
    QFETCH(bool, created);
    QFETCH(QString, path);
    QFETCH(int, speed);

    std::unique_ptr<PIIODevice> device(PIIODevice::createFromFullPath(fullPath));
    QCOMPARE(device != nullptr, created);
    if (!device)
        return;
    auto* testDevice = dynamic_cast<TestDevice*>(device.get());
    QVERIFY(testDevice);
    QCOMPARE(testDevice->path(), PIString(path));
    QCOMPARE(testDevice->speed, speed);
    // A new object each time, never the prototype.
    for (const PIObject* prototype : PICollection::groupElements(PIIODevice::registryGroup))
        QVERIFY(prototype != device.get());
}

void TestPICollection::configureFromFullPath_data()
{
    QTest::addColumn<QString>("fullPath");
    QTest::addColumn<QString>("constructed");

    QTest::newRow("with own prefix") << "tdev://port:300"
                                     << "tdev://port:300";
    QTest::newRow("fields alone") << "port:1200"
                                  << "tdev://port:1200";
}

void TestPICollection::configureFromFullPath()
{
    QFETCH(QString, fullPath);
    QFETCH(QString, constructed);
    TestDevice device;
    device.configureFromFullPath(fullPath);
    QCOMPARE(device.constructFullPath(), PIString(constructed));
}

QTEST_GUILESS_MAIN(TestPICollection)
#include "tst_picollection.moc"
