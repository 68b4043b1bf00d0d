<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en_US">
<context>
    <name>quarn::AppSettings</name>
    <message>
        <source>Cannot create output directory:%1.It will create default directory %2!</source>
        <translation>Der Ausgabeordner %1 lässt sich nicht anlegen. Stattdessen wird der Standardordner %2 angelegt!</translation>
    </message>
</context>
<context>
    <name>quarn::BatchService</name>
    <message>
        <source>Cannot open the file &quot;%1&quot;</source>
        <translation>Die Datei „%1“ lässt sich nicht öffnen</translation>
    </message>
</context>
<context>
    <name>quarn::BuildOptions</name>
    <message>
        <source>Invalid volume value &quot;%1&quot;</source>
        <translation>Ungültiger Lautstärkewert „%1“</translation>
    </message>
    <message>
        <source>Error output Video Size.Use the default size 320x240?</source>
        <translation>Ungültige Ausgabe-Bildgröße. Die Standardgröße 320x240 verwenden?</translation>
    </message>
    <message>
        <source>The %1 encoder &quot;%2&quot; is not one this profile offers (%3)</source>
        <translation>Der %1-Encoder „%2“ gehört nicht zu denen dieses Profils (%3)</translation>
    </message>
    <message>
        <source>audio</source>
        <translation>Audio</translation>
    </message>
    <message>
        <source>%1=%2 is out of range: the quality of %3 goes from 0 to %4.</source>
        <translation>%1=%2 liegt außerhalb des Bereichs: Die Qualität von %3 reicht von 0 bis %4.</translation>
    </message>
    <message>
        <source>%1=%2: the encoder %3 has no constant quality; leave the quality empty to use the bit rate.</source>
        <translation>%1=%2: Der Encoder %3 kennt keine konstante Qualität; lassen Sie die Qualität leer, um die Bitrate zu verwenden.</translation>
    </message>
    <message>
        <source>chosen</source>
        <translation>gewählte</translation>
    </message>
    <message>
        <source>the target size is a number of MB.</source>
        <translation>Die Zielgröße ist eine Zahl in MB.</translation>
    </message>
    <message>
        <source>a target size is reached with H264 or H265, not with %1.</source>
        <translation>Eine Zielgröße wird mit H264 oder H265 erreicht, nicht mit %1.</translation>
    </message>
    <message>
        <source>Keep original</source>
        <translation>Original behalten</translation>
    </message>
    <message>
        <source>choose either a quality or a target size.</source>
        <translation>Wählen Sie entweder eine Qualität oder eine Zielgröße.</translation>
    </message>
    <message>
        <source>%1 MB cannot hold %2 s of this file (its sound alone needs most of it).</source>
        <translation>%1 MB fassen %2 s dieser Datei nicht (schon der Ton braucht fast alles davon).</translation>
    </message>
    <message>
        <source>video</source>
        <translation>Video</translation>
    </message>
</context>
<context>
    <name>quarn::Desktop</name>
    <message>
        <source>No web browser could be opened. The address is:
%1</source>
        <translation>Es ließ sich kein Webbrowser öffnen. Die Adresse lautet:
%1</translation>
    </message>
    <message>
        <source>No file manager could be opened. The folder is:
%1</source>
        <translation>Es ließ sich keine Dateiverwaltung öffnen. Der Ordner ist:
%1</translation>
    </message>
</context>
<context>
    <name>quarn::DesktopSession</name>
    <message numerus="yes">
        <source>%n file(s) converted</source>
        <translation>
            <numerusform>%n Datei umgewandelt</numerusform>
            <numerusform>%n Dateien umgewandelt</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1, %n failed</source>
        <translation>
            <numerusform>%1, %n fehlgeschlagen</numerusform>
            <numerusform>%1, %n fehlgeschlagen</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Converting %n file(s)</source>
        <translation>
            <numerusform>%n Datei wird umgewandelt</numerusform>
            <numerusform>%n Dateien werden umgewandelt</numerusform>
        </translation>
    </message>
    <message>
        <source>Show</source>
        <translation>Anzeigen</translation>
    </message>
</context>
<context>
    <name>quarn::Dialogs</name>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
</context>
<context>
    <name>quarn::EditorPreview</name>
    <message>
        <source>Error occurs OnHook: </source>
        <translation>Fehler im Bildfilter: </translation>
    </message>
</context>
<context>
    <name>quarn::FormatPicker</name>
    <message>
        <source>Show the output formats</source>
        <translation>Ausgabeformate anzeigen</translation>
    </message>
    <message>
        <source>Output formats</source>
        <translation>Ausgabeformate</translation>
    </message>
</context>
<context>
    <name>quarn::IniFile</name>
    <message>
        <source>Unable to write to %1</source>
        <translation>In %1 lässt sich nicht schreiben</translation>
    </message>
</context>
<context>
    <name>quarn::JobEdits</name>
    <message>
        <source>Cannot open the watermark image &quot;%1&quot;: %2</source>
        <translation>Das Wasserzeichenbild „%1“ lässt sich nicht öffnen: %2</translation>
    </message>
    <message>
        <source>Cannot read the watermark image &quot;%1&quot;: %2</source>
        <translation>Das Wasserzeichenbild „%1“ lässt sich nicht lesen: %2</translation>
    </message>
    <message>
        <source>Cannot read the watermark image &quot;%1&quot; as a picture: %2</source>
        <translation>Das Wasserzeichenbild „%1“ lässt sich nicht als Bild lesen: %2</translation>
    </message>
</context>
<context>
    <name>quarn::LabelTables</name>
    <message>
        <source>Full Screen</source>
        <translation>Vollbild</translation>
    </message>
    <message>
        <source>Letter Box</source>
        <translation>Letterbox</translation>
    </message>
    <message>
        <source>Pan and Scan</source>
        <translation>Pan &amp; Scan</translation>
    </message>
    <message>
        <source>Full screen</source>
        <translation>Vollbild</translation>
    </message>
    <message>
        <source>Letterbox</source>
        <translation>Letterbox</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>On</source>
        <translation>Ein</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Aus</translation>
    </message>
    <message>
        <source>-23 LUFS</source>
        <translation>-23 LUFS</translation>
    </message>
    <message>
        <source>-16 LUFS</source>
        <translation>-16 LUFS</translation>
    </message>
    <message>
        <source>-14 LUFS</source>
        <translation>-14 LUFS</translation>
    </message>
    <message>
        <source>As loud as the source</source>
        <translation>So laut wie die Quelle</translation>
    </message>
    <message>
        <source>EBU R128</source>
        <translation>EBU R128</translation>
    </message>
    <message>
        <source>Web</source>
        <translation>Web</translation>
    </message>
    <message>
        <source>Music streaming</source>
        <translation>Musik-Streaming</translation>
    </message>
</context>
<context>
    <name>quarn::ListFile</name>
    <message>
        <source>it is damaged</source>
        <translation>sie ist beschädigt</translation>
    </message>
    <message>
        <source>it was written by a newer version of the program</source>
        <translation>sie stammt von einer neueren Programmversion</translation>
    </message>
    <message>
        <source>The file no longer exists</source>
        <translation>Die Datei existiert nicht mehr</translation>
    </message>
    <message>
        <source>it is a folder</source>
        <translation>sie ist ein Ordner</translation>
    </message>
    <message>
        <source>it is a link to %1, which does not exist</source>
        <translation>sie verweist auf %1, das nicht existiert</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>sie ist keine normale Datei</translation>
    </message>
    <message>
        <source>it is larger than %1 MB</source>
        <translation>sie ist größer als %1 MB</translation>
    </message>
    <message>
        <source>The list of files could not be restored: %1.
The file was kept as %2.</source>
        <translation>Die Dateiliste ließ sich nicht wiederherstellen: %1.
Die Datei wurde als %2 aufbewahrt.</translation>
    </message>
</context>
<context>
    <name>quarn::MediaList</name>
    <message>
        <source>All Supported Video Formats</source>
        <translation>Alle unterstützten Videoformate</translation>
    </message>
    <message>
        <source>All Supported Audio Formats</source>
        <translation>Alle unterstützten Audioformate</translation>
    </message>
    <message>
        <source>AVI files (*.avi)</source>
        <translation>AVI-Dateien (*.avi)</translation>
    </message>
    <message>
        <source>MPEG4 files (*.mp4)</source>
        <translation>MPEG4-Dateien (*.mp4)</translation>
    </message>
    <message>
        <source>MPEG files (*.mpg,*.mpeg)</source>
        <translation>MPEG-Dateien (*.mpg,*.mpeg)</translation>
    </message>
    <message>
        <source>3GP files (*.3gp,*.3g2)</source>
        <translation>3GP-Dateien (*.3gp,*.3g2)</translation>
    </message>
    <message>
        <source>Itunes Video files (*.m4v)</source>
        <translation>iTunes-Videodateien (*.m4v)</translation>
    </message>
    <message>
        <source>Windows Media files (*.wmv,*.asf)</source>
        <translation>Windows-Media-Dateien (*.wmv,*.asf)</translation>
    </message>
    <message>
        <source>Real Media files (*.rm,*.rmvb)</source>
        <translation>Real-Media-Dateien (*.rm,*.rmvb)</translation>
    </message>
    <message>
        <source>Video CD files (*.dat)</source>
        <translation>Video-CD-Dateien (*.dat)</translation>
    </message>
    <message>
        <source>Quick Time files (*.mov)</source>
        <translation>QuickTime-Dateien (*.mov)</translation>
    </message>
    <message>
        <source>Flash Video files (*.flv)</source>
        <translation>Flash-Videodateien (*.flv)</translation>
    </message>
    <message>
        <source>Matroska Video files (*.mkv)</source>
        <translation>Matroska-Videodateien (*.mkv)</translation>
    </message>
    <message>
        <source>MJPEG Video files (*.mjpg,*.mjpeg)</source>
        <translation>MJPEG-Videodateien (*.mjpg,*.mjpeg)</translation>
    </message>
    <message>
        <source>Animated GIF files (*.gif)</source>
        <translation>Animierte GIF-Dateien (*.gif)</translation>
    </message>
    <message>
        <source>H.264/MPEG4 AVC Video files (*.mts,*.m2ts)</source>
        <translation>H.264/MPEG4-AVC-Videodateien (*.mts,*.m2ts)</translation>
    </message>
    <message>
        <source>DVD video object files (*.vob)</source>
        <translation>DVD-Videoobjektdateien (*.vob)</translation>
    </message>
    <message>
        <source>MPEG-1 Video files (*.mpv)</source>
        <translation>MPEG-1-Videodateien (*.mpv)</translation>
    </message>
    <message>
        <source>Video Transport Stream files (*.ts)</source>
        <translation>Video-Transportstream-Dateien (*.ts)</translation>
    </message>
    <message>
        <source>TP Video files (*.tp)</source>
        <translation>TP-Videodateien (*.tp)</translation>
    </message>
    <message>
        <source>Maceomeida Flash files (*.swf)</source>
        <translation>Macromedia-Flash-Dateien (*.swf)</translation>
    </message>
    <message>
        <source>MP3 Audio files (*.mp3)</source>
        <translation>MP3-Audiodateien (*.mp3)</translation>
    </message>
    <message>
        <source>Advanced Audio Coding files (*.aac)</source>
        <translation>AAC-Audiodateien (*.aac)</translation>
    </message>
    <message>
        <source>Monkey&apos;s Audio files (*.ape)</source>
        <translation>Monkey&apos;s-Audio-Dateien (*.ape)</translation>
    </message>
    <message>
        <source>Ogg Vorbis Audio files (*.ogg)</source>
        <translation>Ogg-Vorbis-Audiodateien (*.ogg)</translation>
    </message>
    <message>
        <source>Windows Media Audio files (*.wma)</source>
        <translation>Windows-Media-Audiodateien (*.wma)</translation>
    </message>
    <message>
        <source>MusePack Audio files (*.mpc)</source>
        <translation>MusePack-Audiodateien (*.mpc)</translation>
    </message>
    <message>
        <source>MPEG Audio files (*.mpa)</source>
        <translation>MPEG-Audiodateien (*.mpa)</translation>
    </message>
    <message>
        <source>MPEG-4 Audio files (*.m4a)</source>
        <translation>MPEG-4-Audiodateien (*.m4a)</translation>
    </message>
    <message>
        <source>Matroska Audio files (*.mka)</source>
        <translation>Matroska-Audiodateien (*.mka)</translation>
    </message>
    <message>
        <source>DTS Audio files (*.dts)</source>
        <translation>DTS-Audiodateien (*.dts)</translation>
    </message>
    <message>
        <source>Audio Codec 3 files (*.ac3)</source>
        <translation>AC-3-Audiodateien (*.ac3)</translation>
    </message>
    <message>
        <source>Speex Audio files (*.spx)</source>
        <translation>Speex-Audiodateien (*.spx)</translation>
    </message>
    <message>
        <source>Real Audio files (*.ra,*.ram)</source>
        <translation>Real-Audio-Dateien (*.ra,*.ram)</translation>
    </message>
    <message>
        <source>MPEG Layer II Compressed Audio files (*.mp2)</source>
        <translation>MPEG-Layer-II-Audiodateien (*.mp2)</translation>
    </message>
    <message>
        <source>All files (*.*)</source>
        <translation>Alle Dateien (*.*)</translation>
    </message>
</context>
<context>
    <name>quarn::MediaListModel</name>
    <message>
        <source>Failed</source>
        <translation>Fehlgeschlagen</translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation>Abgebrochen</translation>
    </message>
    <message>
        <source>Not converted</source>
        <translation>Nicht umgewandelt</translation>
    </message>
    <message>
        <source>Missing</source>
        <translation>Fehlt</translation>
    </message>
    <message>
        <source>Converted with losses</source>
        <translation>Mit Verlusten umgewandelt</translation>
    </message>
    <message>
        <source>Source</source>
        <translation>Quelle</translation>
    </message>
    <message>
        <source>Length</source>
        <translation>Länge</translation>
    </message>
    <message>
        <source>Trimmed Length</source>
        <translation>Geschnittene Länge</translation>
    </message>
    <message>
        <source>Destination File</source>
        <translation>Zieldatei</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Fortschritt</translation>
    </message>
</context>
<context>
    <name>quarn::OutputNaming</name>
    <message>
        <source>Cannot create &quot;%1&quot;: %2</source>
        <translation>„%1“ lässt sich nicht anlegen: %2</translation>
    </message>
    <message>
        <source>Cannot create &quot;%1&quot;: no free temporary name</source>
        <translation>„%1“ lässt sich nicht anlegen: kein freier temporärer Name</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was already moved or removed</source>
        <translation>„%1“ wurde bereits verschoben oder entfernt</translation>
    </message>
    <message>
        <source>&quot;%1&quot; appeared during the conversion and was not replaced</source>
        <translation>„%1“ entstand während der Umwandlung und wurde nicht ersetzt</translation>
    </message>
    <message>
        <source>Cannot move the converted file to &quot;%1&quot;: %2</source>
        <translation>Die umgewandelte Datei lässt sich nicht nach „%1“ verschieben: %2</translation>
    </message>
    <message>
        <source>. The converted file was kept as &quot;%1&quot; in &quot;%2&quot;</source>
        <translation>. Die umgewandelte Datei wurde als „%1“ in „%2“ aufbewahrt</translation>
    </message>
</context>
<context>
    <name>quarn::ParameterEditor</name>
    <message>
        <source>Frame Size is not a valid value!</source>
        <translation>Die Bildgröße ist kein gültiger Wert!</translation>
    </message>
    <message>
        <source>Video BitRate is not a valid value!</source>
        <translation>Die Video-Bitrate ist kein gültiger Wert!</translation>
    </message>
    <message>
        <source>Audio SampleRate is not a valid value!</source>
        <translation>Die Audio-Abtastrate ist kein gültiger Wert!</translation>
    </message>
    <message>
        <source>Audio BitRate is not a valid value!</source>
        <translation>Die Audio-Bitrate ist kein gültiger Wert!</translation>
    </message>
    <message>
        <source>Please enter numerical.</source>
        <translation>Bitte eine Zahl eingeben.</translation>
    </message>
    <message>
        <source>Input Error!</source>
        <translation>Eingabefehler!</translation>
    </message>
    <message>
        <source>Video Options</source>
        <translation>Video-Optionen</translation>
    </message>
    <message>
        <source>Audio Options</source>
        <translation>Audio-Optionen</translation>
    </message>
    <message>
        <source>Frame Size:</source>
        <translation>Bildgröße:</translation>
    </message>
    <message>
        <source>Encoder:</source>
        <translation>Encoder:</translation>
    </message>
    <message>
        <source>BitRate (Kbps):</source>
        <translation>Bitrate (kbit/s):</translation>
    </message>
    <message>
        <source>FrameRate (Fps):</source>
        <translation>Bildrate (fps):</translation>
    </message>
    <message>
        <source>Zoom:</source>
        <translation>Zoom:</translation>
    </message>
    <message>
        <source>Deinterlace:</source>
        <translation>Deinterlace:</translation>
    </message>
    <message>
        <source>SampleRate (Hz):</source>
        <translation>Abtastrate (Hz):</translation>
    </message>
    <message>
        <source>Channel:</source>
        <translation>Kanäle:</translation>
    </message>
    <message>
        <source>Volume:</source>
        <translation>Lautstärke:</translation>
    </message>
    <message>
        <source>Frame Size must be a multiple of 2.
The correct value:</source>
        <translation>Die Bildgröße muss ein Vielfaches von 2 sein.
Der richtige Wert:</translation>
    </message>
    <message>
        <source>Keep original copies the picture as it is: its size, rates, zoom, deinterlacing, crop, effects and watermark do not apply.</source>
        <translation>„Original behalten“ kopiert das Bild unverändert: Größe, Raten, Zoom, Deinterlacing, Zuschnitt, Effekte und Wasserzeichen gelten dann nicht.</translation>
    </message>
    <message>
        <source>Keep original copies the sound as it is: its rate, bit rate, channels and volume do not apply.</source>
        <translation>„Original behalten“ kopiert den Ton unverändert: Abtastrate, Bitrate, Kanäle und Lautstärke gelten dann nicht.</translation>
    </message>
    <message>
        <source>Quality:</source>
        <translation>Qualität:</translation>
    </message>
    <message>
        <source>Size (MB):</source>
        <translation>Größe (MB):</translation>
    </message>
    <message>
        <source>Bit rate</source>
        <translation>Bitrate</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Aus</translation>
    </message>
    <message>
        <source>The volume applies on top of the loudness: at 100% the sound lands on the loudness chosen, above it louder.</source>
        <translation>Die Lautstärke wirkt zusätzlich zur Lautheit: Bei 100% landet der Ton auf der gewählten Lautheit, darüber lauter.</translation>
    </message>
    <message>
        <source>The sound is measured first and brought to this loudness: -23 LUFS (EBU R128) for broadcasts, -16 LUFS for the web, -14 LUFS as music streams.</source>
        <translation>Der Ton wird zuerst gemessen und auf diese Lautheit gebracht: -23 LUFS (EBU R128) für Sendungen, -16 LUFS für das Web, -14 LUFS wie beim Musik-Streaming.</translation>
    </message>
    <message>
        <source>Loudness:</source>
        <translation>Lautheit:</translation>
    </message>
</context>
<context>
    <name>quarn::PlayerControls</name>
    <message>
        <source>Position</source>
        <translation>Position</translation>
    </message>
</context>
<context>
    <name>quarn::PowerOff</name>
    <message numerus="yes">
        <source>The computer will shut down in %n second(s).</source>
        <translation>
            <numerusform>Der Computer wird in %n Sekunde heruntergefahren.</numerusform>
            <numerusform>Der Computer wird in %n Sekunden heruntergefahren.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>quarn::PreviewTexts</name>
    <message>
        <source> Second</source>
        <translation> Sekunden</translation>
    </message>
</context>
<context>
    <name>quarn::ProfileMemo</name>
    <message>
        <source>Output Format</source>
        <translation>Ausgabeformat</translation>
    </message>
</context>
<context>
    <name>quarn::ProfileStore</name>
    <message>
        <source>The settings file holds no choices for profile %1 (its section [formatInfo%1] is missing or damaged): the catalogue&apos;s defaults are used.</source>
        <translation>Die Einstellungsdatei enthält keine Auswahl für Profil %1 (ihr Abschnitt [formatInfo%1] fehlt oder ist beschädigt): Es gelten die Vorgaben des Katalogs.</translation>
    </message>
    <message>
        <source>The settings file lacks %1 for profile %2 (its section [formatInfo%2] is damaged): the catalogue&apos;s defaults are used for them.</source>
        <translation>In der Einstellungsdatei fehlt %1 für Profil %2 (ihr Abschnitt [formatInfo%2] ist beschädigt): Dafür gelten die Vorgaben des Katalogs.</translation>
    </message>
</context>
<context>
    <name>quarn::ShutdownCountdown</name>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>quarn::Skins</name>
    <message>
        <source>Default</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>Gray</source>
        <translation>Grau</translation>
    </message>
    <message>
        <source>Orange</source>
        <translation>Orange</translation>
    </message>
    <message>
        <source>Purple</source>
        <translation>Lila</translation>
    </message>
    <message>
        <source>Red</source>
        <translation>Rot</translation>
    </message>
    <message>
        <source>Green</source>
        <translation>Grün</translation>
    </message>
    <message>
        <source>Light blue</source>
        <translation>Hellblau</translation>
    </message>
</context>
<context>
    <name>quarn::Snapshot</name>
    <message>
        <source>Cannot write the snapshot &quot;%1&quot;</source>
        <translation>Das Standbild „%1“ lässt sich nicht schreiben</translation>
    </message>
</context>
<context>
    <name>quarn::TPreviewPanel</name>
    <message>
        <source>Video</source>
        <translation>Video</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Dauer</translation>
    </message>
    <message>
        <source>Playing time</source>
        <translation>Spielzeit</translation>
    </message>
    <message>
        <source>Volume:</source>
        <translation>Lautstärke:</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>Lautstärke</translation>
    </message>
    <message>
        <source>capture image</source>
        <translation>Standbild aufnehmen</translation>
    </message>
    <message>
        <source>Sound track</source>
        <translation>Tonspur</translation>
    </message>
    <message>
        <source>Mute</source>
        <translation>Stumm</translation>
    </message>
</context>
<context>
    <name>quarn::TRectTracker</name>
    <message>
        <source>Crop rectangle</source>
        <translation>Zuschnittrahmen</translation>
    </message>
</context>
<context>
    <name>quarn::TUpdateCheck</name>
    <message>
        <source>Do you want to upgrade to %1 %2 now?</source>
        <translation>Jetzt auf %1 %2 aktualisieren?</translation>
    </message>
    <message>
        <source>Warning - New Version Available for Download.</source>
        <translation>Warnung – eine neue Version steht zum Herunterladen bereit.</translation>
    </message>
</context>
<context>
    <name>quarn::Texts</name>
    <message>
        <source>unknown error</source>
        <translation>unbekannter Fehler</translation>
    </message>
    <message>
        <source>and %1 more</source>
        <translation>und %1 weitere</translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) could not be converted:</source>
        <translation>
            <numerusform>%n Datei ließ sich nicht umwandeln:</numerusform>
            <numerusform>%n Dateien ließen sich nicht umwandeln:</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) were converted with losses:</source>
        <translation>
            <numerusform>%n Datei wurde mit Verlusten umgewandelt:</numerusform>
            <numerusform>%n Dateien wurden mit Verlusten umgewandelt:</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) were converted with changes:</source>
        <translation>
            <numerusform>%n Datei wurde mit einer Änderung umgewandelt:</numerusform>
            <numerusform>%n Dateien wurden mit Änderungen umgewandelt:</numerusform>
        </translation>
    </message>
    <message>
        <source>The disk is full: there is no room for the output file.</source>
        <translation>Der Datenträger ist voll: Für die Ausgabedatei ist kein Platz.</translation>
    </message>
    <message>
        <source>The output folder cannot be written; choose another folder.</source>
        <translation>In den Ausgabeordner lässt sich nicht schreiben; bitte einen anderen wählen.</translation>
    </message>
    <message>
        <source>This profile needs a video stream; the file has only audio.</source>
        <translation>Dieses Profil braucht einen Videostream; die Datei enthält nur Ton.</translation>
    </message>
    <message>
        <source>This profile needs an audio stream; the file has no sound.</source>
        <translation>Dieses Profil braucht einen Audiostream; die Datei hat keinen Ton.</translation>
    </message>
    <message>
        <source>The encoder cannot take the chosen sample rate; choose another one in Audio Options.</source>
        <translation>Der Encoder kann die gewählte Abtastrate nicht verarbeiten; bitte in den Audio-Optionen eine andere wählen.</translation>
    </message>
    <message>
        <source>The encoder cannot take the chosen channels; choose another value in Audio Options.</source>
        <translation>Der Encoder kann die gewählten Kanäle nicht verarbeiten; bitte in den Audio-Optionen einen anderen Wert wählen.</translation>
    </message>
    <message>
        <source>The encoder cannot take the chosen frame size; choose another one in Video Options.</source>
        <translation>Der Encoder kann die gewählte Bildgröße nicht verarbeiten; bitte in den Video-Optionen eine andere wählen.</translation>
    </message>
    <message>
        <source>The video encoder is Keep original, which copies the picture without decoding it, so this file&apos;s crop, brightness, contrast, saturation, exposure and watermark cannot apply (-vcodec copy and CustomHook are incompatible): remove the edits or choose an encoder.</source>
        <translation>Der Video-Encoder ist „Original behalten“, der das Bild ohne Dekodieren kopiert; Zuschnitt, Helligkeit, Kontrast, Sättigung, Belichtung und Wasserzeichen dieser Datei können daher nicht angewendet werden (-vcodec copy and CustomHook are incompatible): Entfernen Sie die Bearbeitungen oder wählen Sie einen Encoder.</translation>
    </message>
</context>
<context>
    <name>quarn::TfmDirectory</name>
    <message>
        <source>Brows</source>
        <translation>Wählen</translation>
    </message>
    <message>
        <source>Please select an output directory:</source>
        <translation>Bitte einen Ausgabeordner wählen:</translation>
    </message>
    <message>
        <source>Folders</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Output folder cannot be located in CD-ROM.Please select another folder.</source>
        <translation>Der Ausgabeordner darf nicht auf einer CD-ROM liegen. Bitte einen anderen Ordner wählen.</translation>
    </message>
</context>
<context>
    <name>quarn::TfrmAbout</name>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>&amp;Ok</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>Copyright © Quarn Software</source>
        <translation>Copyright © Quarn Software</translation>
    </message>
</context>
<context>
    <name>quarn::TfrmCrop</name>
    <message>
        <source>Crop</source>
        <translation>Zuschneiden</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Vorschau</translation>
    </message>
    <message>
        <source>Source File:</source>
        <translation>Quelldatei:</translation>
    </message>
    <message>
        <source>Source File</source>
        <translation>Quelldatei</translation>
    </message>
    <message>
        <source>Time:</source>
        <translation>Zeit:</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Zeit</translation>
    </message>
    <message>
        <source>Length:</source>
        <translation>Länge:</translation>
    </message>
    <message>
        <source>Length</source>
        <translation>Länge</translation>
    </message>
    <message>
        <source>Crop Size</source>
        <translation>Zuschnitt</translation>
    </message>
    <message>
        <source>Up</source>
        <translation>Oben</translation>
    </message>
    <message>
        <source>Down</source>
        <translation>Unten</translation>
    </message>
    <message>
        <source>Left</source>
        <translation>Links</translation>
    </message>
    <message>
        <source>Right</source>
        <translation>Rechts</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>&amp;Default</source>
        <translation>&amp;Normal</translation>
    </message>
    <message>
        <source>De&amp;tect</source>
        <translation>&amp;Erkennen</translation>
    </message>
    <message>
        <source>Detect</source>
        <translation>Erkennen</translation>
    </message>
    <message>
        <source>Find the black bars around the picture</source>
        <translation>Die schwarzen Balken um das Bild finden</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source> px</source>
        <translation> px</translation>
    </message>
</context>
<context>
    <name>quarn::TfrmFileInfo</name>
    <message>
        <source>File infomation</source>
        <translation>Dateiinformationen</translation>
    </message>
    <message>
        <source>File format</source>
        <translation>Dateiformat</translation>
    </message>
    <message>
        <source>Video resolution</source>
        <translation>Videoauflösung</translation>
    </message>
    <message>
        <source>Video bit rate</source>
        <translation>Video-Bitrate</translation>
    </message>
    <message>
        <source>Video frame rate</source>
        <translation>Video-Bildrate</translation>
    </message>
    <message>
        <source>Video total frames</source>
        <translation>Video-Bilder insgesamt</translation>
    </message>
    <message>
        <source>Sound format</source>
        <translation>Tonformat</translation>
    </message>
    <message>
        <source>Sound bit rate</source>
        <translation>Ton-Bitrate</translation>
    </message>
    <message>
        <source>Sound sample rate</source>
        <translation>Ton-Abtastrate</translation>
    </message>
    <message>
        <source>Sound channels</source>
        <translation>Tonkanäle</translation>
    </message>
    <message>
        <source>Tracks to convert</source>
        <translation>Umzuwandelnde Spuren</translation>
    </message>
    <message>
        <source>Subtitle drawn into the picture</source>
        <translation>Ins Bild gezeichneter Untertitel</translation>
    </message>
    <message>
        <source>&amp;Ok</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>File Name:</source>
        <translation>Dateiname:</translation>
    </message>
    <message>
        <source>Duration:</source>
        <translation>Dauer:</translation>
    </message>
    <message>
        <source>Video </source>
        <translation>Video </translation>
    </message>
    <message>
        <source>Format:</source>
        <translation>Format:</translation>
    </message>
    <message>
        <source>Resloution:</source>
        <translation>Auflösung:</translation>
    </message>
    <message>
        <source>Bit Rate:</source>
        <translation>Bitrate:</translation>
    </message>
    <message>
        <source>Frame Rate:</source>
        <translation>Bildrate:</translation>
    </message>
    <message>
        <source>Total Frame:</source>
        <translation>Bilder gesamt:</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>Audio</translation>
    </message>
    <message>
        <source>Sample Rate:</source>
        <translation>Abtastrate:</translation>
    </message>
    <message>
        <source>Channel:</source>
        <translation>Kanäle:</translation>
    </message>
    <message>
        <source>&amp;Tracks to convert</source>
        <translation>Umzuwandelnde &amp;Spuren</translation>
    </message>
    <message>
        <source>&amp;Draw into the picture:</source>
        <translation>Ins Bild &amp;zeichnen:</translation>
    </message>
    <message>
        <source>No subtitle</source>
        <translation>Kein Untertitel</translation>
    </message>
</context>
<context>
    <name>quarn::TfrmMain</name>
    <message>
        <source>The settings file %1 cannot be used: %2.

The program works on its default settings; changes are not kept.</source>
        <translation>Die Einstellungsdatei %1 ist nicht verwendbar: %2.

Das Programm arbeitet mit seinen Standardeinstellungen; Änderungen werden nicht gespeichert.</translation>
    </message>
    <message>
        <source>&amp;Add</source>
        <translation>Hin&amp;zufügen</translation>
    </message>
    <message>
        <source>&amp;Remove</source>
        <translation>Ent&amp;fernen</translation>
    </message>
    <message>
        <source>&amp;Clear</source>
        <translation>&amp;Leeren</translation>
    </message>
    <message>
        <source>E&amp;dit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>&amp;Start</source>
        <translation>&amp;Starten</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>Beende&amp;n</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Dateien</translation>
    </message>
    <message>
        <source>Output Format:</source>
        <translation>Ausgabeformat:</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>Output Directory:</source>
        <translation>Ausgabeordner:</translation>
    </message>
    <message>
        <source>Brows</source>
        <translation>Wählen</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Starten</translation>
    </message>
    <message>
        <source>The media engine could not be loaded: %1. Adding, playing and converting files are turned off; installing the program again mends it.</source>
        <translation>Die Medien-Engine ließ sich nicht laden: %1. Hinzufügen, Abspielen und Umwandeln von Dateien sind abgeschaltet; eine Neuinstallation des Programms behebt das.</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>Do you really want to exit?</source>
        <translation>Wirklich beenden?</translation>
    </message>
    <message>
        <source>Please select a file by clicking the check box!</source>
        <translation>Bitte eine Datei über ihr Kontrollkästchen auswählen!</translation>
    </message>
    <message>
        <source>%1 Second</source>
        <translation>%1 Sekunden</translation>
    </message>
    <message>
        <source>%1 kb</source>
        <translation>%1 kB</translation>
    </message>
    <message>
        <source>File list menu</source>
        <translation>Menü der Dateiliste</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Leeren</translation>
    </message>
    <message>
        <source>&amp;Crop</source>
        <translation>&amp;Zuschneiden</translation>
    </message>
    <message>
        <source>&amp;Trim</source>
        <translation>&amp;Kürzen</translation>
    </message>
    <message>
        <source>&amp;Video Effect &amp;&amp; Water Mark</source>
        <translation>&amp;Videoeffekt &amp;&amp; Wasserzeichen</translation>
    </message>
    <message>
        <source>Video Infomation</source>
        <translation>Videoinformationen</translation>
    </message>
    <message>
        <source>&quot;%1&quot; cannot be added: %2</source>
        <translation>„%1“ lässt sich nicht hinzufügen: %2</translation>
    </message>
    <message>
        <source>not a media file</source>
        <translation>keine Mediendatei</translation>
    </message>
    <message>
        <source>These files of the list no longer exist; their rows are marked &quot;Missing&quot; and unchecked:
</source>
        <translation>Diese Dateien der Liste existieren nicht mehr; ihre Zeilen sind als „Fehlt“ markiert und abgewählt:
</translation>
    </message>
    <message>
        <source>The list of files could not be saved to %1: %2</source>
        <translation>Die Dateiliste ließ sich nicht in %1 speichern: %2</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Exit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>B&amp;earbeiten</translation>
    </message>
    <message>
        <source>Check &amp;All</source>
        <translation>&amp;Alle auswählen</translation>
    </message>
    <message>
        <source>&amp;Uncheck All</source>
        <translation>Alle a&amp;bwählen</translation>
    </message>
    <message>
        <source>&amp;Reverse Check</source>
        <translation>Auswahl &amp;umkehren</translation>
    </message>
    <message>
        <source>C&amp;heck</source>
        <translation>Aus&amp;wählen</translation>
    </message>
    <message>
        <source>U&amp;ncheck</source>
        <translation>Ab&amp;wählen</translation>
    </message>
    <message>
        <source>&amp;Tools</source>
        <translation>E&amp;xtras</translation>
    </message>
    <message>
        <source>&amp;Preference</source>
        <translation>&amp;Einstellungen</translation>
    </message>
    <message>
        <source>&amp;Skin</source>
        <translation>&amp;Design</translation>
    </message>
    <message>
        <source>Related Software</source>
        <translation>Weitere Programme</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;Web Site</source>
        <translation>&amp;Webseite</translation>
    </message>
    <message>
        <source>&amp;Support and Contact</source>
        <translation>&amp;Support und Kontakt</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>&amp;Über</translation>
    </message>
    <message>
        <source>Output Directory</source>
        <translation>Ausgabeordner</translation>
    </message>
    <message>
        <source>Please select an output directory:</source>
        <translation>Bitte einen Ausgabeordner wählen:</translation>
    </message>
</context>
<context>
    <name>quarn::TfrmPreference</name>
    <message>
        <source>Preference</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Snapshot folder:</source>
        <translation>Ordner für Standbilder:</translation>
    </message>
    <message>
        <source>Snapshot folder</source>
        <translation>Ordner für Standbilder</translation>
    </message>
    <message>
        <source>&amp;Brows</source>
        <translation>&amp;Wählen</translation>
    </message>
    <message>
        <source>O&amp;pen</source>
        <translation>Ö&amp;ffnen</translation>
    </message>
    <message>
        <source>Check for a newer version at start-up</source>
        <translation>Beim Start nach einer neueren Version suchen</translation>
    </message>
    <message>
        <source>Restore the list at start</source>
        <translation>Liste beim Start wiederherstellen</translation>
    </message>
    <message>
        <source>&amp;Default</source>
        <translation>&amp;Standard</translation>
    </message>
    <message>
        <source>&amp;Ok</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
    <message>
        <source>Snapshot size:</source>
        <translation>Standbildgröße:</translation>
    </message>
    <message>
        <source>Small Size</source>
        <translation>Klein</translation>
    </message>
    <message>
        <source>Full Size</source>
        <translation>Voll</translation>
    </message>
    <message>
        <source>Snapshot format:</source>
        <translation>Standbildformat:</translation>
    </message>
    <message>
        <source>BMP</source>
        <translation>BMP</translation>
    </message>
    <message>
        <source>JPG</source>
        <translation>JPG</translation>
    </message>
    <message>
        <source>Jpg Compression Quality:</source>
        <translation>JPG-Qualität:</translation>
    </message>
    <message>
        <source>Jpg Compression Quality</source>
        <translation>JPG-Qualität</translation>
    </message>
    <message>
        <source>Jpg Compression Quality value</source>
        <translation>Wert der JPG-Qualität</translation>
    </message>
    <message>
        <source>JPEG quality from 1 to 100: higher values give better pictures and larger files.</source>
        <translation>JPEG-Qualität von 1 bis 100: Höhere Werte ergeben bessere Bilder und größere Dateien.</translation>
    </message>
    <message>
        <source>(The higher the value, the better the image quality.)</source>
        <translation>(Je höher der Wert, desto besser das Bild.)</translation>
    </message>
    <message>
        <source>Work priority</source>
        <translation>Priorität</translation>
    </message>
    <message>
        <source>Idle</source>
        <translation>Leerlauf</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>Lower</source>
        <translation>Niedriger</translation>
    </message>
    <message>
        <source>Lowest</source>
        <translation>Niedrigste</translation>
    </message>
    <message>
        <source>&amp;Simultaneous conversions:</source>
        <translation>&amp;Gleichzeitige Umwandlungen:</translation>
    </message>
    <message>
        <source>Simultaneous conversions</source>
        <translation>Gleichzeitige Umwandlungen</translation>
    </message>
    <message>
        <source>How many files of a batch convert at once. Automatic: one per processor core for audio files, one per two cores for video.</source>
        <translation>Wie viele Dateien gleichzeitig umgewandelt werden. Automatisch: eine je Prozessorkern bei Audiodateien, eine je zwei Kerne bei Video.</translation>
    </message>
    <message>
        <source>Automatic</source>
        <translation>Automatisch</translation>
    </message>
    <message>
        <source>Please select an output directory:</source>
        <translation>Bitte einen Ausgabeordner wählen:</translation>
    </message>
</context>
<context>
    <name>quarn::TfrmProgress</name>
    <message>
        <source>Tip: trim, crop and watermark each file before you press Start.</source>
        <translation>Tipp: Jede Datei vor dem Start kürzen, zuschneiden und mit Wasserzeichen versehen.</translation>
    </message>
    <message>
        <source>Tip: the snapshot button saves the picture you see right now.</source>
        <translation>Tipp: Die Standbild-Taste speichert das gerade gezeigte Bild.</translation>
    </message>
    <message>
        <source>Tip: tick &quot;Open the output folder after conversion&quot; to find your files at once.</source>
        <translation>Tipp: „Ausgabeordner danach öffnen“ ankreuzen, um die Dateien gleich zu finden.</translation>
    </message>
    <message>
        <source>Stop converting? The file being converted is discarded.</source>
        <translation>Umwandlung abbrechen? Die gerade umgewandelte Datei wird verworfen.</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Fortschritt</translation>
    </message>
    <message>
        <source>Current Time:</source>
        <translation>Aktuelle Zeit:</translation>
    </message>
    <message>
        <source>Length:</source>
        <translation>Länge:</translation>
    </message>
    <message>
        <source>File Size:</source>
        <translation>Dateigröße:</translation>
    </message>
    <message>
        <source>Progress:</source>
        <translation>Fortschritt:</translation>
    </message>
    <message>
        <source>File:</source>
        <translation>Datei:</translation>
    </message>
    <message>
        <source>Shut down computer after conversion</source>
        <translation>Computer danach herunterfahren</translation>
    </message>
    <message>
        <source>Open the output folder after conversion</source>
        <translation>Ausgabeordner danach öffnen</translation>
    </message>
    <message>
        <source>Save snapshot picture</source>
        <translation>Standbild speichern</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Paused</source>
        <translation>Angehalten</translation>
    </message>
    <message>
        <source>Speed: </source>
        <translation>Tempo: </translation>
    </message>
    <message>
        <source> for this file</source>
        <translation> für diese Datei</translation>
    </message>
    <message>
        <source> for all files</source>
        <translation> für alle Dateien</translation>
    </message>
    <message>
        <source>Time left: </source>
        <translation>Restzeit: </translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>Measuring loudness …</source>
        <translation>Lautheit wird gemessen …</translation>
    </message>
</context>
<context>
    <name>quarn::TfrmTrim</name>
    <message>
        <source>Trim</source>
        <translation>Kürzen</translation>
    </message>
    <message>
        <source>Video</source>
        <translation>Video</translation>
    </message>
    <message>
        <source>Play time</source>
        <translation>Spielzeit</translation>
    </message>
    <message>
        <source>Time:    00:00:00.000</source>
        <translation>Zeit:    00:00:00.000</translation>
    </message>
    <message>
        <source>Length</source>
        <translation>Länge</translation>
    </message>
    <message>
        <source>Duration:    00:00:00.000</source>
        <translation>Dauer:    00:00:00.000</translation>
    </message>
    <message>
        <source>Play Time</source>
        <translation>Spielzeit</translation>
    </message>
    <message>
        <source>Source Name:</source>
        <translation>Quelle:</translation>
    </message>
    <message>
        <source>Source Name</source>
        <translation>Quelle</translation>
    </message>
    <message>
        <source>(HH:MM:SS)</source>
        <translation>(HH:MM:SS)</translation>
    </message>
    <message>
        <source>Start time</source>
        <translation>Anfangszeit</translation>
    </message>
    <message>
        <source>Set Start Time:</source>
        <translation>Anfang:</translation>
    </message>
    <message>
        <source>&amp;Ok</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>Set start time</source>
        <translation>Anfang setzen</translation>
    </message>
    <message>
        <source>End time</source>
        <translation>Endzeit</translation>
    </message>
    <message>
        <source>Set End Time:</source>
        <translation>Ende:</translation>
    </message>
    <message>
        <source>Set end time</source>
        <translation>Ende setzen</translation>
    </message>
    <message>
        <source>Trim length</source>
        <translation>Schnittlänge</translation>
    </message>
    <message>
        <source>Trim Length:</source>
        <translation>Schnittlänge:</translation>
    </message>
    <message>
        <source>&amp;Reset</source>
        <translation>&amp;Zurück</translation>
    </message>
    <message>
        <source>&amp;Default</source>
        <translation>&amp;Normal</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Time:    </source>
        <translation>Zeit:    </translation>
    </message>
    <message>
        <source>Duration:    </source>
        <translation>Dauer:    </translation>
    </message>
    <message>
        <source>O&amp;k</source>
        <translation>O&amp;K</translation>
    </message>
    <message>
        <source>Keep original copies the picture: the output starts at the key frame at or before the start time.</source>
        <translation>„Original behalten“ kopiert das Bild: Die Ausgabe beginnt beim Schlüsselbild an oder vor der Startzeit.</translation>
    </message>
</context>
<context>
    <name>quarn::TfrmWaterMark</name>
    <message>
        <source>Watermark</source>
        <translation>Wasserzeichen</translation>
    </message>
    <message>
        <source>Watermark pages</source>
        <translation>Wasserzeichen-Seiten</translation>
    </message>
    <message>
        <source>Add Text</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Add Image</source>
        <translation>Bild</translation>
    </message>
    <message>
        <source>Effect</source>
        <translation>Effekt</translation>
    </message>
    <message>
        <source>&amp;Ok</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
    <message>
        <source>Font:</source>
        <translation>Schrift:</translation>
    </message>
    <message>
        <source>Font</source>
        <translation>Schrift</translation>
    </message>
    <message>
        <source>Font Size:</source>
        <translation>Größe:</translation>
    </message>
    <message>
        <source>Font Size</source>
        <translation>Schriftgröße</translation>
    </message>
    <message>
        <source>Font Color:</source>
        <translation>Farbe:</translation>
    </message>
    <message>
        <source>Font Color</source>
        <translation>Schriftfarbe</translation>
    </message>
    <message>
        <source>Font Style:</source>
        <translation>Stil:</translation>
    </message>
    <message>
        <source>Bold</source>
        <translation>Fett</translation>
    </message>
    <message>
        <source>Italic</source>
        <translation>Kursiv</translation>
    </message>
    <message>
        <source>Underline</source>
        <translation>Unterstrichen</translation>
    </message>
    <message>
        <source>StrikeOut</source>
        <translation>Durchgestrichen</translation>
    </message>
    <message>
        <source>Watermark text</source>
        <translation>Wasserzeichentext</translation>
    </message>
    <message>
        <source>Horizontal Position:</source>
        <translation>Waagerecht:</translation>
    </message>
    <message>
        <source>Vertical Position:</source>
        <translation>Senkrecht:</translation>
    </message>
    <message>
        <source>Clear Text</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Image:</source>
        <translation>Bild:</translation>
    </message>
    <message>
        <source>Image</source>
        <translation>Bild</translation>
    </message>
    <message>
        <source>&amp;Brows</source>
        <translation>&amp;Wählen</translation>
    </message>
    <message>
        <source>Transparency:</source>
        <translation>Transparenz:</translation>
    </message>
    <message>
        <source>Transparent style 1</source>
        <translation>Transparenzstil 1</translation>
    </message>
    <message>
        <source>Transparent style 2</source>
        <translation>Transparenzstil 2</translation>
    </message>
    <message>
        <source>Clear Image</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Brightness:</source>
        <translation>Helligkeit:</translation>
    </message>
    <message>
        <source>Contrast:</source>
        <translation>Kontrast:</translation>
    </message>
    <message>
        <source>Saturation:</source>
        <translation>Sättigung:</translation>
    </message>
    <message>
        <source>Exposure:</source>
        <translation>Belichtung:</translation>
    </message>
    <message>
        <source>Process  Added Text</source>
        <translation>Text einfügen</translation>
    </message>
    <message>
        <source>Process  Added Image</source>
        <translation>Bild einfügen</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Bitmap files (*.bmp);;Pictures (*.bmp *.png *.jpg *.jpeg)</source>
        <translation>Bitmap-Dateien (*.bmp);;Bilder (*.bmp *.png *.jpg *.jpeg)</translation>
    </message>
    <message>
        <source>Source Preview</source>
        <translation>Vorschau der Quelle</translation>
    </message>
    <message>
        <source>Video</source>
        <translation>Video</translation>
    </message>
    <message>
        <source>Play time</source>
        <translation>Spielzeit</translation>
    </message>
    <message>
        <source>Time:    00:00:00.000</source>
        <translation>Zeit:    00:00:00.000</translation>
    </message>
    <message>
        <source>Length</source>
        <translation>Länge</translation>
    </message>
    <message>
        <source>Duration:    00:00:00.000</source>
        <translation>Dauer:    00:00:00.000</translation>
    </message>
    <message>
        <source>Time:    </source>
        <translation>Zeit:    </translation>
    </message>
    <message>
        <source>Duration:    </source>
        <translation>Dauer:    </translation>
    </message>
    <message>
        <source>Black</source>
        <translation>Schwarz</translation>
    </message>
    <message>
        <source>Maroon</source>
        <translation>Kastanienbraun</translation>
    </message>
    <message>
        <source>Green</source>
        <translation>Grün</translation>
    </message>
    <message>
        <source>Olive</source>
        <translation>Oliv</translation>
    </message>
    <message>
        <source>Navy</source>
        <translation>Marineblau</translation>
    </message>
    <message>
        <source>Purple</source>
        <translation>Lila</translation>
    </message>
    <message>
        <source>Teal</source>
        <translation>Blaugrün</translation>
    </message>
    <message>
        <source>Gray</source>
        <translation>Grau</translation>
    </message>
    <message>
        <source>Silver</source>
        <translation>Silber</translation>
    </message>
    <message>
        <source>Red</source>
        <translation>Rot</translation>
    </message>
    <message>
        <source>Lime</source>
        <translation>Hellgrün</translation>
    </message>
    <message>
        <source>Yellow</source>
        <translation>Gelb</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation>Blau</translation>
    </message>
    <message>
        <source>Fuchsia</source>
        <translation>Magenta</translation>
    </message>
    <message>
        <source>Aqua</source>
        <translation>Cyan</translation>
    </message>
    <message>
        <source>White</source>
        <translation>Weiß</translation>
    </message>
</context>
<context>
    <name>quarn::WatermarkEdits</name>
    <message>
        <source>Water Mark  </source>
        <translation>Wasserzeichen  </translation>
    </message>
</context>
<context>
    <name>quarn::WinFileInfo</name>
    <message>
        <source>not stored</source>
        <translation>nicht gespeichert</translation>
    </message>
</context>
<context>
    <name>quarn::WinWaterMark</name>
    <message>
        <source> value</source>
        <translation> Wert</translation>
    </message>
</context>
</TS>
