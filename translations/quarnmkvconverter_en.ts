<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>quarn::DesktopSession</name>
    <message numerus="yes">
        <source>%n file(s) converted</source>
        <translation>
            <numerusform>%n file converted</numerusform>
            <numerusform>%n files converted</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1, %n failed</source>
        <translation>
            <numerusform>%1, %n failed</numerusform>
            <numerusform>%1, %n failed</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Converting %n file(s)</source>
        <translation>
            <numerusform>Converting %n file</numerusform>
            <numerusform>Converting %n files</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>quarn::PowerOff</name>
    <message numerus="yes">
        <source>The computer will shut down in %n second(s).</source>
        <translation>
            <numerusform>The computer will shut down in %n second.</numerusform>
            <numerusform>The computer will shut down in %n seconds.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>quarn::Texts</name>
    <message numerus="yes">
        <source>%n file(s) could not be converted:</source>
        <translation>
            <numerusform>1 file could not be converted:</numerusform>
            <numerusform>%n files could not be converted:</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) were converted with losses:</source>
        <translation>
            <numerusform>1 file was converted with losses:</numerusform>
            <numerusform>%n files were converted with losses:</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) were converted with changes:</source>
        <translation>
            <numerusform>1 file was converted with a change:</numerusform>
            <numerusform>%n files were converted with changes:</numerusform>
        </translation>
    </message>
</context>
</TS>
