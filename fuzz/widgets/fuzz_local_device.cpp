// The device proxy's two readers: an answer pattern from the device database with the bytes a device sent,
// and a command text. Input: a length byte and that many bytes of answer text, a length byte and that many
// bytes of command text, then the received bytes. Slots come in ascending order, one per captured byte at
// most; a command gives at most one byte per piece.
#include "FuzzApplication.h"
#include "LocalDevice.h"
#include "PICout.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

LocalDevice* device = nullptr;
QList<int> reportedSlots;

QString takeText(const uint8_t*& data, size_t& size)
{
    if (size == 0)
        return QString();
    const size_t length = qMin<size_t>(data[0], size - 1);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), int(length));
    data += 1 + length;
    size -= 1 + length;
    return text;
}

} // namespace

// Everything lives until the process ends and stays reachable, so the leak check at exit has nothing to say.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startFuzzApplication("fuzz_local_device");
    piDebug = false;
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE");
    db.setDatabaseName(":memory:");
    db.open();
    QSqlQuery q(db);
    q.exec("CREATE TABLE vendors (id INTEGER, name TEXT)");
    q.exec("CREATE TABLE devices (id INTEGER, name TEXT, vendor INTEGER)");
    q.exec("CREATE TABLE current (id INTEGER, device INTEGER, name TEXT, device_id INTEGER)");
    q.exec("CREATE TABLE commands (id INTEGER, command TEXT, description TEXT, device INTEGER)");
    q.exec("CREATE TABLE answers (id INTEGER, command TEXT, description TEXT, device INTEGER)");
    q.exec("INSERT INTO vendors VALUES (1, 'v')");
    q.exec("INSERT INTO devices VALUES (10, 'd', 1)");
    q.exec("INSERT INTO current VALUES (1, 10, 'c', 18)");
    q.exec("INSERT INTO current VALUES (2, 11, 'none', 0)");
    q.exec("INSERT INTO answers VALUES (1, '%id %0 %1', 'a', 10)");
    q.exec("INSERT INTO answers VALUES (2, '', 'fuzzed', 10)");
    device = new LocalDevice;
    device->setArgument(0, 300);
    device->setArgument(1, -7);
    QObject::connect(device, &LocalDevice::receivedAnswerArg, [](int slot, int) { reportedSlots << slot; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString answer = takeText(data, size);
    const QString command = takeText(data, size);
    const QByteArray received(reinterpret_cast<const char*>(data), int(size));

    QSqlQuery update;
    update.prepare("UPDATE answers SET command=? WHERE id=2");
    update.addBindValue(answer);
    update.exec();
    device->setCurrentID(2);
    device->setCurrentID(1);

    reportedSlots.clear();
    QMetaObject::invokeMethod(device, "dataReceived", Q_ARG(QByteArray, received), Q_ARG(QString, "fuzz"));
    if (reportedSlots.size() > received.size())
        std::abort();
    for (int i = 1; i < reportedSlots.size(); ++i) {
        if (reportedSlots.at(i - 1) >= reportedSlots.at(i))
            std::abort();
    }

    if (device->parseSendData(command).size() > command.split(' ', Qt::SkipEmptyParts).size())
        std::abort();
    return 0;
}
