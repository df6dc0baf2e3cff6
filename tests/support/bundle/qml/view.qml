import QtQuick 2.12

Rectangle {
    width: 40
    height: 30
    color: "steelblue"
}
