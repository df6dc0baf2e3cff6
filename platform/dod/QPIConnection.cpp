/*
 * Keeps the given name and hands the parent to QObject.
 */
#include "QPIConnection.h"

QPIConnection::QPIConnection(const QString& name, QObject* parent) : QObject(parent), m_name(name)
{}
