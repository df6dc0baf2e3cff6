#pragma once

#include <QTreeWidget>

class QPIConfig;

// Shows the leaves of a configuration file, name and value: grouped by section as a tree, or as a flat list
// of full names.
class QPIConfigWidget : public QTreeWidget {
    Q_OBJECT
    Q_PROPERTY(bool sectionsAsTree READ sectionsAsTree WRITE setSectionsAsTree)

public:
    // The widget does not own the configuration; it reads it when given and on refresh().
    explicit QPIConfigWidget(QWidget* parent = nullptr, QPIConfig* config = nullptr, bool sectionsAsTree = true);

    QPIConfig* config() const { return m_config; }
    void setConfig(QPIConfig* config);
    bool sectionsAsTree() const { return m_sectionsAsTree; }
    void setSectionsAsTree(bool tree);
    // Full name of the leaf the operator chose; empty without a choice.
    QString currentName() const;

public slots:
    void refresh();

signals:
    void leafSelected(const QString& name, const QString& value);

private:
    QPIConfig* m_config;
    bool m_sectionsAsTree;
};
