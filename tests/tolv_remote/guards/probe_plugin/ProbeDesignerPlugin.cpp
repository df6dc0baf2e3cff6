// A Designer plugin as any installed one: its class is what a form names to reach code the panel does not
// hold. The tests put it in a "designer" folder of a library path.
#include <QLabel>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

class ProbePluginWidget : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
};

class ProbeDesignerPlugin : public QObject, public QDesignerCustomWidgetInterface {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetInterface")
    Q_INTERFACES(QDesignerCustomWidgetInterface)
public:
    QString name() const override { return "ProbePluginWidget"; }
    QString group() const override { return "Probe"; }
    QString toolTip() const override { return QString(); }
    QString whatsThis() const override { return QString(); }
    QString includeFile() const override { return "probe.h"; }
    QIcon icon() const override { return QIcon(); }
    bool isContainer() const override { return false; }
    QWidget* createWidget(QWidget* parent) override { return new ProbePluginWidget(parent); }
};

#include "ProbeDesignerPlugin.moc"
