import QtQuick 2.12

// A flow picture for the sample form: a fan that turns while the view is shown.
Rectangle {
    id: root
    width: 320
    height: 200
    gradient: Gradient {
        GradientStop { position: 0.0; color: "#1d3b57" }
        GradientStop { position: 1.0; color: "#0e1d2b" }
    }

    Item {
        id: fan
        width: Math.min(root.width, root.height) * 0.6
        height: width
        anchors.centerIn: parent
        Repeater {
            model: 4
            Rectangle {
                width: fan.width * 0.18
                height: fan.height * 0.48
                radius: width / 2
                color: "#f0ad4e"
                x: (fan.width - width) / 2
                y: 0
                transform: Rotation { origin.x: width / 2; origin.y: fan.height / 2; angle: index * 90 }
            }
        }
        Rectangle {
            width: fan.width * 0.2
            height: width
            radius: width / 2
            anchors.centerIn: parent
            color: "#e0e0e0"
        }
        RotationAnimation on rotation { from: 0; to: 360; duration: 2400; loops: Animation.Infinite }
    }

    Text {
        objectName: "caption"
        text: "Hall A supply air"
        color: "#ffffff"
        font.pixelSize: 18
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 8
    }
}
