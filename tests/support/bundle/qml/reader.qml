import QtQuick 2.12

// Tries to read a local file and to reach the network; says what it got.
Item {
    property string text: "unread"
    property int fileStatus: -1
    property int networkStatus: -1
    property bool done: fileStatus >= 0 && networkStatus >= 0

    function fetch(url, answer) {
        var request = new XMLHttpRequest()
        request.onreadystatechange = function() {
            if (request.readyState === XMLHttpRequest.DONE)
                answer(request)
        }
        request.open("GET", url)
        request.send()
    }

    Component.onCompleted: {
        fetch("file:///etc/passwd", function(request) { text = request.responseText; fileStatus = request.status })
        fetch("http://127.0.0.1:9/", function(request) { networkStatus = request.status })
    }
}
