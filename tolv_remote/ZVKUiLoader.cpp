#include "ZVKUiLoader.h"

#include "CLineEdit.h"
#include "ColorButton.h"
#include "DisplayScale.h"
#include "EComboBox.h"
#include "EvalSpinBox.h"
#include "Graphic.h"
#include "IconedLabel.h"
#include "QIPEdit.h"
#include "QPIConfigWidget.h"
#include "QPointEdit.h"
#include "QRectEdit.h"
#include "QTimerWidget.h"
#include "SpinSlider.h"
#include "TouchButtFrame.h"
#include "TouchButton.h"
#include "TouchSlider.h"
#include "ZVKButton.h"
#include "ZVKClock.h"
#include "ZVKGraphic.h"
#include "ZVKLight.h"
#include "ZVKSlider.h"
#include "ZVKSwitch.h"
#include "ZVKTabWidget.h"
#include "ZVKThermometer.h"
#include "ZV_form_guard.h"
#include "ZV_qml_guard.h"
#include "ZV_value_bounds.h"
#include "ZV_widget_guard.h"

#include <QApplication>
#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QQuickWidget>
#include <QSet>
#include <QSize>

#include <memory>

namespace {

struct WidgetMaker {
    const char* className;
    QWidget* (*make)(QWidget* parent);
    const QMetaObject* meta;
};

template <typename T>
QWidget* make(QWidget* parent)
{
    return new T(parent);
}

template <typename T>
constexpr WidgetMaker maker(const char* className)
{
    return {className, make<T>, &T::staticMetaObject};
}

// A QML view of the form runs what the form's bundle holds, and nothing else.
QWidget* makeQuickWidget(QWidget* parent)
{
    return makeConfinedQuickWidget(parent);
}

// The classes built here rather than by Qt's loader, matched by their exact name.
// clang-format off
const WidgetMaker widgetMakers[] = {
    maker<CLineEdit>("CLineEdit"),
    maker<EComboBox>("EComboBox"),
    maker<EvalSpinBox>("EvalSpinBox"),
    {"QPIConfigWidget", [](QWidget* parent) -> QWidget* { return new QPIConfigWidget(parent, nullptr, true); },
     &QPIConfigWidget::staticMetaObject},
    maker<ColorButton>("ColorButton"),
    maker<SpinSlider>("SpinSlider"),
    maker<IconedLabel>("IconedLabel"),
    maker<QPointEdit>("QPointEdit"),
    maker<QRectEdit>("QRectEdit"),
    {"QIPEdit", [](QWidget* parent) -> QWidget* { return new QIPEdit(parent, QString()); }, &QIPEdit::staticMetaObject},
    maker<QTimerWidget>("QTimerWidget"),
    maker<Graphic>("Graphic"),
    maker<ZVKButton>("ZVKButton"),
    maker<ZVKSlider>("ZVKSlider"),
    maker<ZVKTabWidget>("ZVKTabWidget"),
    maker<ZVKClock>("ZVKClock"),
    maker<ZVKThermometer>("ZVKThermometer"),
    maker<ZVKLight>("ZVKLight"),
    maker<ZVKSwitch>("ZVKSwitch"),
    maker<ZVKGraphic>("ZVKGraphic"),
    maker<TouchButton>("TouchButton"),
    {"TouchButtFrame", [](QWidget* parent) -> QWidget* { return new TouchButtFrame(parent, Qt::Horizontal); },
     &TouchButtFrame::staticMetaObject},
    maker<TouchSlider>("TouchSlider"),
    {"QQuickWidget", makeQuickWidget, &QQuickWidget::staticMetaObject},
};
// clang-format on

const char* const adjustedMark = "__adjusted__";

// QUiLoader's constructor loads every library in the "designer" folder of each library path, and the
// classes of those plugins would then be made for a server's form: while one exists, Qt finds no library
// path, and so no plugin.
class LibraryPathsHidden {
public:
    LibraryPathsHidden() : paths(QCoreApplication::libraryPaths()) { QCoreApplication::setLibraryPaths({}); }
    ~LibraryPathsHidden() { QCoreApplication::setLibraryPaths(paths); }
    LibraryPathsHidden(const LibraryPathsHidden&) = delete;
    LibraryPathsHidden& operator=(const LibraryPathsHidden&) = delete;

private:
    const QStringList paths;
};

// The parent for QUiLoader's constructor; the hidden paths come back once that constructor has returned.
QObject* noParent(const LibraryPathsHidden&)
{
    return nullptr;
}

// Qt's own widget classes, by the meta-object of one made once: the classes a form may name that Qt's
// builder makes.
const QMetaObject* qtWidgetClass(const QString& className)
{
    static const QStringList available = ZVKUiLoader().availableWidgets();
    static QHash<QString, const QMetaObject*> known;
    if (!available.contains(className))
        return nullptr;
    const auto found = known.constFind(className);
    if (found != known.cend())
        return *found;
    const std::unique_ptr<QWidget> widget(ZVKUiLoader().QUiLoader::createWidget(className));
    const QMetaObject* meta = widget ? widget->metaObject() : nullptr;
    known.insert(className, meta);
    return meta;
}

// Scaled to the display, and held to the bound of sizes once more: a size within it before may not be after.
QSize scaled(const QSize& size, double scale)
{
    return boundedValue(ValueCost::PixelExtent, QSize(qRound(size.width() * scale), qRound(size.height() * scale)))
        .toSize();
}

} // namespace

ZVKUiLoader::ZVKUiLoader() : QUiLoader(noParent(LibraryPathsHidden()))
{}

QWidget* ZVKUiLoader::load(QIODevice* device, QWidget* parentWidget)
{
    objects.clear();
    graphics.clear();
    variableMap.clear();
    const GuardedForm guarded = guardForm(device->readAll(), [](const QString& className) {
        for (const WidgetMaker& maker : widgetMakers) {
            if (className == QLatin1String(maker.className))
                return maker.meta;
        }
        return qtWidgetClass(className);
    });
    if (guarded.text.isEmpty()) {
        qDebug() << "form refused:" << guarded.problem;
        return nullptr;
    }
    QBuffer buffer;
    buffer.setData(guarded.text);
    buffer.open(QIODevice::ReadOnly);
    QWidget* form = QUiLoader::load(&buffer, parentWidget);
    if (!form)
        return nullptr;
    confineWidgetTree(form);

    const double scale = appScale();
    qDebug() << "form loader: font" << QApplication::font().toString() << "scale" << scale;
    QSet<QString> names;
    for (QObject* object : qAsConst(objects)) {
        QWidget* widget = qobject_cast<QWidget*>(object);
        if (!widget)
            continue;
        // Every class with an icon size, the form's own sizes and the classes' defaults alike. An
        // unchanged size is not written back: some setters build inner widgets (a combo box its popup).
        if (widget->metaObject()->indexOfProperty("iconSize") >= 0) {
            const QSize size = widget->property("iconSize").toSize();
            if (scaled(size, scale) != size)
                widget->setProperty("iconSize", scaled(size, scale));
        }
        if (ZVKGraphic* plot = qobject_cast<ZVKGraphic*>(widget)) {
            graphics.append(plot);
            const QStringList plotted = plot->variableNames();
            for (int i = 0; i < plotted.size(); ++i) {
                variableMap[plotted.at(i)].append(qMakePair(plot, i));
                names.insert(plotted.at(i));
            }
        }
    }
    variables = names.values();
    return form;
}

QWidget* ZVKUiLoader::createWidget(const QString& className, QWidget* parent, const QString& name)
{
    QWidget* widget = nullptr;
    for (const WidgetMaker& maker : widgetMakers) {
        if (className == QLatin1String(maker.className)) {
            widget = maker.make(parent);
            widget->setObjectName(name);
            break;
        }
    }
    if (!widget)
        widget = QUiLoader::createWidget(className, parent, name);
    // Qt's builder makes a custom class's base through this same function, which has recorded it then.
    if (widget && (objects.isEmpty() || objects.last() != widget))
        objects.append(widget);
    return widget;
}

QStringList ZVKUiLoader::ownClassNames()
{
    QStringList names;
    for (const WidgetMaker& maker : widgetMakers)
        names << QLatin1String(maker.className);
    return names;
}

void ZVKUiLoader::adjust(QWidget* widget)
{
    if (!widget || widget->property(adjustedMark).toBool())
        return;
    widget->setProperty(adjustedMark, true);
}

QString ZVKUiLoader::prepareUI(const QString& uiFile, const QString& target)
{
    QFile form(uiFile);
    // A missing form is a failure, not a new empty form.
    if (!form.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        return QString();
    const QFileInfo targetInfo(target);
    const QDir targetDir(targetInfo.absolutePath());
    const QString bundlePath = targetDir.path() + "/" + targetInfo.baseName() + ".rcc";
    const QString bundleName = QFileInfo(bundlePath).fileName();
    QString text = QString::fromUtf8(form.readAll());
    QStringList files;

    // Icon files become resource paths. Designer repeats the path after "</normaloff>"; that copy is
    // rewritten first, so that the position of the first one stays valid.
    const QString normalOff = "<normaloff>", normalOffEnd = "</normaloff>", iconSetEnd = "</iconset>";
    int p = text.indexOf(normalOff);
    while (p >= 0) {
        const int start = p + normalOff.size();
        const int end = text.indexOf(normalOffEnd, p);
        if (end < 0)
            break;
        const QString path = text.mid(start, end - start);
        if (!path.startsWith(':')) {
            const QString absolute = QFileInfo(path).isAbsolute()
                ? QDir::cleanPath(path)
                : QDir::cleanPath(QFileInfo(targetDir.path() + "/" + path).absoluteFilePath());
            files.append(absolute);
            const int copy = end + normalOffEnd.size();
            if (text.midRef(copy, path.size()) == path)
                text.replace(copy, path.size(), ":" + absolute);
            text.replace(start, path.size(), ":" + absolute);
        }
        // An icon set that is never closed ends the scan.
        const int q = text.indexOf(iconSetEnd, p);
        if (q < 0)
            break;
        p = text.indexOf(normalOff, q + iconSetEnd.size());
    }

    // Bare icon sets name the bundle as their resource.
    const QString iconSet = "<iconset>";
    p = text.indexOf(iconSet);
    while (p >= 0) {
        text.insert(p + iconSet.size() - 1, QString(" resource=\"%1\"").arg(bundleName));
        const int q = text.indexOf(iconSetEnd, p);
        if (q < 0)
            break;
        p = text.indexOf(iconSet, q + iconSetEnd.size() - 1);
    }

    // QML files given as absolute file addresses are taken into the bundle at the same path.
    const QString fileUrl = "<string>file://", qmlEnd = ".qml</string>";
    p = text.indexOf(fileUrl);
    while (p >= 0) {
        const int e = text.indexOf(qmlEnd, p);
        if (e < 1)
            break;
        const QString qml = text.mid(p + 16, e - p - 12);
        if (!files.contains(qml))
            files.append(qml);
        text.replace(p + 8, 8, "qrc:/");
        p = text.indexOf(fileUrl, e);
    }

    form.resize(0);
    form.seek(0);
    form.write(text.toUtf8());
    form.close();

    QFile collection(QFileInfo(uiFile).absolutePath() + "/zvk_rc.qrc");
    collection.remove();
    if (!collection.open(QIODevice::WriteOnly))
        return QString();
    QString qrc = "<RCC>\n  <qresource prefix=\"/\">\n";
    for (const QString& file : qAsConst(files))
        qrc += QString("    <file>%1</file>\n").arg(file);
    qrc += "  </qresource>\n</RCC>\n";
    collection.write(qrc.toUtf8());
    collection.close();

    // An argument list, never a shell line: the paths come from the form. A compiler that fails (a file the
    // form names is missing) or cannot be started leaves no bundle to hand out.
    const int status = QProcess::execute("rcc",
                                         {"-no-compress", "-binary", "--format-version", "2", "-name", bundleName, "-o",
                                          bundlePath, collection.fileName()});
    return status == 0 ? bundlePath : QString();
}
