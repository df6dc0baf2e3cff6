<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_AT" sourcelanguage="en">
<context>
    <name>TestContext</name>
    <message>
        <source>Idle</source>
        <translation>Leerlauf in Österreich</translation>
    </message>
</context>
</TS>
