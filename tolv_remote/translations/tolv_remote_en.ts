<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>KeyForm</name>
    <message>
        <source>ZVK remote tolv authentification</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Server name:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Input key:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Commit</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RemoteClient</name>
    <message>
        <source>Server error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restore RCC ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restore RCC ok, wait</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restore UI ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Updating package ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Get RCC ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Get RCC ok, wait</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Get UI ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No package on server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New package already downloaded</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Package not saved</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Can`t save package to
&quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Checking interface ...</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RemoteClientMessages</name>
    <message>
        <source>Connected to </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Idle</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ZVMainWindow</name>
    <message>
        <source>ZVK Tolv remote</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Specify address ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Autoconnect to visible server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Autoconnect to last server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Idle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Starting ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Downloading: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Download package</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New package available, download from server?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connecting to %1 ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check key ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fetching interface ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fetching interface: %1 / %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mismatch version!
My %1 != %2 server!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No package on server!
Call to administrator</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please, install new package</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New package downloaded to
&quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Downloading: %1 / %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Input address:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ZVK Tolv Remote: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ZVK Remote tolv</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Can`t load UI!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connected to &quot;%1&quot; (%2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Checking interface ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Can`t check UI!
The form checker does not start.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
