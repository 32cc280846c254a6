<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AggregateCard</name>
    <message numerus="yes">
        <source>%n device(s) · %1 · ~%2&#xa0;ms</source>
        <translation>
            <numerusform>%n Gerät · %1 · ~%2&#xa0;ms</numerusform>
            <numerusform>%n Geräte · %1 · ~%2&#xa0;ms</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n device(s) · %1</source>
        <translation>
            <numerusform>%n Gerät · %1</numerusform>
            <numerusform>%n Geräte · %1</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>AggregateCardView</name>
    <message>
        <source>MULTI-OUTPUT ACTIVE</source>
        <translation>MEHRFACHAUSGABE AKTIV</translation>
    </message>
    <message>
        <source>Sync</source>
        <translation>Abgleich</translation>
    </message>
    <message>
        <source>Hide the sync offsets</source>
        <translation>Die Versätze ausblenden</translation>
    </message>
    <message>
        <source>Show the sync offsets</source>
        <translation>Die Versätze zeigen</translation>
    </message>
    <message>
        <source>Hear an echo? Move the output that sounds late to the right: the others wait for it.</source>
        <translation>Ein Echo? Den Ausgang, der zu spät klingt, nach rechts schieben: Die anderen warten auf ihn.</translation>
    </message>
    <message>
        <source>How late %1 sounds</source>
        <translation>Wie spät %1 klingt</translation>
    </message>
    <message>
        <source>Input to listen with</source>
        <translation>Eingang, der zuhört</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Measure</source>
        <translation>Messen</translation>
    </message>
    <message>
        <source>Cancel the measurement</source>
        <translation>Die Messung abbrechen</translation>
    </message>
    <message>
        <source>Measure how late each output sounds with the microphone</source>
        <translation>Mit dem Mikrofon messen, wie spät jeder Ausgang klingt</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Give back the offsets from before the measurement</source>
        <translation>Die Versätze von vor der Messung wiederherstellen</translation>
    </message>
    <message>
        <source>Not in use yet: the mix plays without this offset.</source>
        <translation>Noch nicht in Gebrauch: Der Mix spielt ohne diesen Versatz.</translation>
    </message>
    <message>
        <source>Volume of the mix</source>
        <translation>Lautstärke des Mixes</translation>
    </message>
</context>
<context>
    <name>AppState</name>
    <message>
        <source>The sound server is not answering; Echomesh will finish switching off when it answers</source>
        <translation>Der Soundserver antwortet nicht; Echomesh schaltet das Teilen aus, sobald er wieder antwortet</translation>
    </message>
    <message>
        <source>The new offset is not in use yet: the sound server did not answer. Echomesh asks again when it answers</source>
        <translation>Der neue Versatz ist noch nicht in Gebrauch: Der Soundserver hat nicht geantwortet. Echomesh fragt erneut, sobald er antwortet</translation>
    </message>
    <message>
        <source>The mix could not be made again with the new offset (%1); it plays on without it</source>
        <translation>Der Mix konnte nicht mit dem neuen Versatz neu erstellt werden (%1); er spielt ohne ihn weiter</translation>
    </message>
    <message>
        <source>A mix&apos;s name is one line of 1 to 40 characters.</source>
        <translation>Der Name eines Mixes ist eine Zeile aus 1 bis 40 Zeichen.</translation>
    </message>
    <message>
        <source>There is a mix named “%1” already.</source>
        <translation>Es gibt schon einen Mix namens „%1“.</translation>
    </message>
    <message>
        <source>Tick two or more outputs to save them as a mix.</source>
        <translation>Haken Sie zwei oder mehr Ausgänge an, um sie als Mix zu speichern.</translation>
    </message>
    <message>
        <source>Echomesh keeps up to 30 mixes; delete one to save another.</source>
        <translation>Echomesh behält bis zu 30 Mixe; löschen Sie einen, um einen weiteren zu speichern.</translation>
    </message>
    <message>
        <source>There is no mix named “%1”.</source>
        <translation>Es gibt keinen Mix namens „%1“.</translation>
    </message>
    <message>
        <source>Fewer than two outputs of “%1” are connected.</source>
        <translation>Weniger als zwei Ausgänge von „%1“ sind verbunden.</translation>
    </message>
</context>
<context>
    <name>AppStream</name>
    <message>
        <source>Play sound on two or more outputs at once</source>
        <translation>Ton auf zwei oder mehr Ausgängen zugleich wiedergeben</translation>
    </message>
    <message>
        <source>Echomesh plays your computer&apos;s sound on two or more outputs at the same time: speakers and Bluetooth headphones, a USB DAC and an HDMI monitor.</source>
        <translation>Echomesh gibt den Ton Ihres Computers auf zwei oder mehr Ausgängen zugleich wieder: Lautsprecher und Bluetooth-Kopfhörer, ein USB-DAC und ein HDMI-Monitor.</translation>
    </message>
    <message>
        <source>Tick the outputs in the panel that drops from its tray icon and switch Share Audio on. Echomesh combines them into one multi-output device and makes it the default output; switching off, or quitting, gives the previous default back.</source>
        <translation>Haken Sie die Ausgänge im Fenster an, das sich von seinem Symbol im Systembereich öffnet, und schalten Sie „Audio teilen“ ein. Echomesh fasst sie zu einem Mehrfachausgabegerät zusammen und macht es zum Standardausgang; Ausschalten oder Beenden gibt den vorigen Standardausgang zurück.</translation>
    </message>
    <message>
        <source>Watches outputs come and go, and offers to rebuild the mix when one disappears</source>
        <translation>Achtet auf kommende und gehende Ausgänge und bietet an, den Mix neu aufzubauen, wenn einer verschwindet</translation>
    </message>
    <message>
        <source>Keeps a volume per output</source>
        <translation>Merkt sich die Lautstärke jedes Ausgangs</translation>
    </message>
    <message>
        <source>Switches sharing with Control+Alt+D, or from scripts with echomesh --toggle</source>
        <translation>Schaltet das Teilen mit Strg+Alt+D um, oder aus Skripten mit echomesh --toggle</translation>
    </message>
    <message>
        <source>Works with PulseAudio and with PipeWire</source>
        <translation>Arbeitet mit PulseAudio und mit PipeWire</translation>
    </message>
    <message>
        <source>Three outputs sharing the sound, one of them gone from the list</source>
        <translation>Drei Ausgänge teilen sich den Ton, einer davon ist aus der Liste verschwunden</translation>
    </message>
    <message>
        <source>The first release: the tray program with its panel, the hot key, start at login, and control from scripts over D-Bus.</source>
        <translation>Die erste Ausgabe: das Programm im Systembereich mit seinem Fenster, das Tastenkürzel, der Start bei der Anmeldung und die Steuerung aus Skripten über D-Bus.</translation>
    </message>
</context>
<context>
    <name>Autostart</name>
    <message>
        <source>Could not remove %1.</source>
        <translation>%1 konnte nicht entfernt werden.</translation>
    </message>
    <message>
        <source>Echomesh cannot start at login: its program file %1 is gone or cannot be run. Start Echomesh from where it is installed now and try again.</source>
        <translation>Echomesh kann nicht bei der Anmeldung starten: Die Programmdatei %1 fehlt oder lässt sich nicht ausführen. Starten Sie Echomesh von dort, wo es jetzt installiert ist, und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>Echomesh cannot start at login: the path of its program, %1, holds characters that a login entry cannot carry.</source>
        <translation>Echomesh kann nicht bei der Anmeldung starten: Der Pfad des Programms, %1, enthält Zeichen, die ein Anmeldeeintrag nicht aufnehmen kann.</translation>
    </message>
    <message>
        <source>Could not write %1: %2</source>
        <translation>%1 konnte nicht geschrieben werden: %2</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>there is no desktop session bus to reach Echomesh on.</source>
        <translation>es gibt keinen Sitzungsbus, über den Echomesh erreichbar wäre.</translation>
    </message>
    <message>
        <source>Echomesh is not running.</source>
        <translation>Echomesh läuft nicht.</translation>
    </message>
    <message>
        <source>there is no desktop session here (neither DISPLAY nor WAYLAND_DISPLAY is set).</source>
        <translation>hier läuft keine Desktop-Sitzung (weder DISPLAY noch WAYLAND_DISPLAY ist gesetzt).</translation>
    </message>
    <message>
        <source>cannot reach the X display named by DISPLAY.</source>
        <translation>die in DISPLAY genannte X-Anzeige ist nicht erreichbar.</translation>
    </message>
    <message>
        <source>Plays the system&apos;s sound on two or more outputs at once. Tick the outputs in the panel of its tray icon and switch &quot;Share Audio&quot; on; Control+Alt+D switches sharing on and off.</source>
        <translation>Gibt den Ton des Systems auf zwei oder mehr Ausgängen zugleich wieder. Haken Sie die Ausgänge im Fenster des Symbols im Systembereich an und schalten Sie „Audio teilen“ ein; Strg+Alt+D schaltet das Teilen ein und aus.</translation>
    </message>
    <message>
        <source>Run on simulated outputs, without touching the sound server; the demo keeps settings of its own.</source>
        <translation>Mit simulierten Ausgängen laufen, ohne den Soundserver anzutasten; die Demo hat eigene Einstellungen.</translation>
    </message>
    <message>
        <source>Ask the running Echomesh to switch sharing on or off, as Control+Alt+D does (with fewer than two selected outputs connected, it shows the panel).</source>
        <translation>Das laufende Echomesh bitten, das Teilen ein- oder auszuschalten, wie Strg+Alt+D (sind weniger als zwei ausgewählte Ausgänge angeschlossen, zeigt es sein Fenster).</translation>
    </message>
    <message>
        <source>Ask the running Echomesh to switch sharing on or off; waits until it is done.</source>
        <translation>Das laufende Echomesh bitten, das Teilen ein- oder auszuschalten; wartet, bis es geschehen ist.</translation>
    </message>
    <message>
        <source>Show the running Echomesh&apos;s panel.</source>
        <translation>Das Fenster des laufenden Echomesh zeigen.</translation>
    </message>
    <message>
        <source>Print whether the running Echomesh shares, the mix and the selected outputs.</source>
        <translation>Ausgeben, ob das laufende Echomesh teilt, dazu den Mix und die ausgewählten Ausgänge.</translation>
    </message>
    <message>
        <source>--share takes on or off.</source>
        <translation>--share nimmt on oder off.</translation>
    </message>
    <message>
        <source>Echomesh is starting.</source>
        <translation>Echomesh startet gerade.</translation>
    </message>
    <message>
        <source>Show this help.</source>
        <translation>Diese Hilfe zeigen.</translation>
    </message>
    <message>
        <source>Show the version.</source>
        <translation>Die Version zeigen.</translation>
    </message>
    <message>
        <source>Tell the running Echomesh how late the output with this UID sounds, in milliseconds (0 to 5000, given after the UID): the other outputs of the mix wait that long.</source>
        <translation>Dem laufenden Echomesh sagen, wie spät der Ausgang mit dieser UID klingt, in Millisekunden (0 bis 5000, nach der UID): Die anderen Ausgänge der Mischung warten so lange.</translation>
    </message>
    <message>
        <source>With --offset: the offset in milliseconds.</source>
        <translation>Mit --offset: der Versatz in Millisekunden.</translation>
    </message>
    <message>
        <source>--offset takes an output&apos;s UID and then its offset in milliseconds, from 0 to 5000; nothing else takes a plain argument.</source>
        <translation>--offset nimmt die UID eines Ausgangs und dann seinen Versatz in Millisekunden, von 0 bis 5000; sonst nimmt keine Option ein einfaches Argument.</translation>
    </message>
    <message>
        <source>With --status or --measure-sync: print it as JSON.</source>
        <translation>Mit --status oder --measure-sync: als JSON ausgeben.</translation>
    </message>
    <message>
        <source>Ask the running Echomesh to measure how late each output of the mix sounds with the microphone, and to set the offsets from it; prints what it found. Ctrl+C cancels.</source>
        <translation>Das laufende Echomesh bitten, mit dem Mikrofon zu messen, wie spät jeder Ausgang des Mixes klingt, und die Versätze danach zu setzen; gibt aus, was es gefunden hat. Strg+C bricht ab.</translation>
    </message>
    <message>
        <source>With --measure-sync: listen with the input that has this UID instead of the default input.</source>
        <translation>Mit --measure-sync: mit dem Eingang dieser UID statt dem Standardeingang zuhören.</translation>
    </message>
    <message>
        <source>Give back the offsets from before the last measurement.</source>
        <translation>Die Versätze von vor der letzten Messung wiederherstellen.</translation>
    </message>
    <message>
        <source>Echomesh ended before it answered; what it was doing is not done.</source>
        <translation>Echomesh wurde beendet, bevor es geantwortet hat; was es tat, ist nicht erledigt.</translation>
    </message>
    <message>
        <source>Echomesh did not answer (%1).</source>
        <translation>Echomesh hat nicht geantwortet (%1).</translation>
    </message>
    <message>
        <source>Set the volume of the running Echomesh&apos;s mix, in percent (0 to 100): every output of the mix plays louder or softer alike.</source>
        <translation>Die Lautstärke des Mixes im laufenden Echomesh setzen, in Prozent (0 bis 100): Jeder Ausgang des Mixes spielt gleichermaßen lauter oder leiser.</translation>
    </message>
    <message>
        <source>Share the mix saved under this name in the running Echomesh; waits until it plays.</source>
        <translation>Den unter diesem Namen gespeicherten Mix im laufenden Echomesh teilen; wartet, bis er spielt.</translation>
    </message>
    <message>
        <source>give one of --toggle, --share, --show, --status, --offset, --measure-sync, --undo-measure-sync, --volume and --mix (--json only with --status or --measure-sync, --input only with --measure-sync).</source>
        <translation>Geben Sie eine der Optionen --toggle, --share, --show, --status, --offset, --measure-sync, --undo-measure-sync, --volume und --mix an (--json nur mit --status oder --measure-sync, --input nur mit --measure-sync).</translation>
    </message>
</context>
<context>
    <name>ContentView</name>
    <message>
        <source>Echomesh</source>
        <translation>Echomesh</translation>
    </message>
    <message>
        <source>Rescan audio devices</source>
        <translation>Audiogeräte neu suchen</translation>
    </message>
    <message>
        <source>Quit Echomesh</source>
        <translation>Echomesh beenden</translation>
    </message>
    <message>
        <source>Share Audio</source>
        <translation>Audio teilen</translation>
    </message>
    <message>
        <source>Rebuild with remaining devices or reset to original output.</source>
        <translation>Mit den übrigen Geräten neu aufbauen oder zum ursprünglichen Ausgang zurückkehren.</translation>
    </message>
    <message>
        <source>Dismiss</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Sync note</source>
        <translation>Hinweis zur Synchronität</translation>
    </message>
    <message>
        <source>Bluetooth outputs typically lag wired by 30–250&#xa0;ms.</source>
        <translation>Bluetooth-Ausgänge laufen kabelgebundenen meist 30–250&#xa0;ms hinterher.</translation>
    </message>
    <message>
        <source>Listens for sound server device changes automatically.</source>
        <translation>Achtet von selbst auf Geräteänderungen am Soundserver.</translation>
    </message>
    <message>
        <source>Support Echomesh on Ko-fi</source>
        <translation>Echomesh auf Ko-fi unterstützen</translation>
    </message>
    <message>
        <source>Support</source>
        <translation>Unterstützen</translation>
    </message>
    <message>
        <source>Keyboard shortcut</source>
        <translation>Tastenkürzel</translation>
    </message>
    <message>
        <source>This desktop gives programs no shortcut of their own. Echomesh can add Control+Alt+D to its keyboard shortcuts.</source>
        <translation>Diese Arbeitsumgebung gibt Programmen keine eigenen Tastenkürzel. Echomesh kann Strg+Alt+D zu ihren Tastenkürzeln hinzufügen.</translation>
    </message>
    <message>
        <source>Set up the shortcut…</source>
        <translation>Tastenkürzel einrichten …</translation>
    </message>
    <message>
        <source>Not now</source>
        <translation>Nicht jetzt</translation>
    </message>
</context>
<context>
    <name>DesktopEntry</name>
    <message>
        <source>Echomesh</source>
        <translation>Echomesh</translation>
    </message>
    <message>
        <source>Multi-Output Audio</source>
        <translation>Mehrfach-Audioausgabe</translation>
    </message>
    <message>
        <source>Play sound on two or more outputs at once</source>
        <translation>Ton auf zwei oder mehr Ausgängen zugleich wiedergeben</translation>
    </message>
    <message>
        <source>sound;audio;output;speakers;headphones;bluetooth;multi-output;combine;pulseaudio;pipewire;</source>
        <translation>Ton;Audio;Ausgabe;Ausgang;Lautsprecher;Kopfhörer;Bluetooth;Mehrfachausgabe;zusammenfassen;pulseaudio;pipewire;</translation>
    </message>
    <message>
        <source>Switch Sharing On or Off</source>
        <translation>Teilen ein- oder ausschalten</translation>
    </message>
</context>
<context>
    <name>DeviceChip</name>
    <message>
        <source>CLOCK</source>
        <translation>TAKT</translation>
    </message>
</context>
<context>
    <name>DeviceRow</name>
    <message>
        <source>DEFAULT</source>
        <translation>STANDARD</translation>
    </message>
    <message>
        <source>IN MIX</source>
        <translation>IM MIX</translation>
    </message>
    <message>
        <source>Built-in</source>
        <translation>Eingebaut</translation>
    </message>
    <message>
        <source>Bluetooth</source>
        <translation>Bluetooth</translation>
    </message>
    <message>
        <source>Bluetooth LE</source>
        <translation>Bluetooth LE</translation>
    </message>
    <message>
        <source>USB</source>
        <translation>USB</translation>
    </message>
    <message>
        <source>Thunderbolt</source>
        <translation>Thunderbolt</translation>
    </message>
    <message>
        <source>PCI</source>
        <translation>PCI</translation>
    </message>
    <message>
        <source>FireWire</source>
        <translation>FireWire</translation>
    </message>
    <message>
        <source>HDMI</source>
        <translation>HDMI</translation>
    </message>
    <message>
        <source>DisplayPort</source>
        <translation>DisplayPort</translation>
    </message>
    <message>
        <source>AirPlay 2</source>
        <translation>AirPlay 2</translation>
    </message>
    <message>
        <source>Virtual</source>
        <translation>Virtuell</translation>
    </message>
    <message>
        <source>Aggregate</source>
        <translation>Zusammengefasst</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>Snapcast</source>
        <translation>Snapcast</translation>
    </message>
</context>
<context>
    <name>Errors</name>
    <message>
        <source>Could not combine the outputs</source>
        <translation>Die Ausgänge konnten nicht zusammengefasst werden</translation>
    </message>
    <message>
        <source>Could not remove the multi-output device</source>
        <translation>Das Mehrfachausgabegerät konnte nicht entfernt werden</translation>
    </message>
    <message>
        <source>Could not change the default output</source>
        <translation>Der Standardausgang konnte nicht geändert werden</translation>
    </message>
    <message>
        <source>the sound server did not answer</source>
        <translation>der Soundserver hat nicht geantwortet</translation>
    </message>
    <message>
        <source>an output is no longer available</source>
        <translation>ein Ausgang ist nicht mehr verfügbar</translation>
    </message>
    <message>
        <source>the device is no longer there</source>
        <translation>das Gerät ist nicht mehr da</translation>
    </message>
    <message>
        <source>the sound server refused the request</source>
        <translation>der Soundserver hat die Anfrage abgelehnt</translation>
    </message>
    <message>
        <source>the sound server does not support it</source>
        <translation>der Soundserver unterstützt das nicht</translation>
    </message>
    <message>
        <source>an output&apos;s name cannot be passed to the sound server</source>
        <translation>der Name eines Ausgangs lässt sich nicht an den Soundserver übergeben</translation>
    </message>
    <message>
        <source>the sound server reported an unexpected error</source>
        <translation>der Soundserver hat einen unerwarteten Fehler gemeldet</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
</context>
<context>
    <name>HotKey</name>
    <message>
        <source>Switch sharing on or off</source>
        <translation>Teilen ein- oder ausschalten</translation>
    </message>
    <message>
        <source>no hot key (%1). Bind echomesh --toggle to a key in the desktop&apos;s settings instead.</source>
        <translation>kein Tastenkürzel (%1). Legen Sie stattdessen echomesh --toggle in den Einstellungen des Desktops auf eine Taste.</translation>
    </message>
    <message>
        <source>there is no session bus</source>
        <translation>es gibt keinen Sitzungsbus</translation>
    </message>
    <message>
        <source>no session was given</source>
        <translation>es wurde keine Sitzung gewährt</translation>
    </message>
    <message>
        <source>the shortcut was declined</source>
        <translation>das Tastenkürzel wurde abgelehnt</translation>
    </message>
</context>
<context>
    <name>MeasurementText</name>
    <message>
        <source>Listening with the microphone: %1 plays (output %2 of %3)</source>
        <translation>Das Mikrofon hört zu: %1 spielt (Ausgang %2 von %3)</translation>
    </message>
    <message>
        <source>Music is paused until the measurement ends.</source>
        <translation>Die Musik ist pausiert, bis die Messung endet.</translation>
    </message>
    <message>
        <source>A quiet room measures best.</source>
        <translation>In einem stillen Raum misst es sich am besten.</translation>
    </message>
    <message>
        <source>Not heard: bring the microphone closer, or turn this output up</source>
        <translation>Nicht gehört: das Mikrofon näher bringen oder diesen Ausgang lauter stellen</translation>
    </message>
    <message>
        <source>Sounds first</source>
        <translation>Klingt zuerst</translation>
    </message>
    <message>
        <source>%1&#xa0;ms after the first</source>
        <translation>%1&#xa0;ms nach dem ersten</translation>
    </message>
    <message>
        <source>%1 (sure)</source>
        <translation>%1 (sicher)</translation>
    </message>
    <message>
        <source>%1 (likely)</source>
        <translation>%1 (wahrscheinlich)</translation>
    </message>
</context>
<context>
    <name>NamedMixPill</name>
    <message>
        <source>Rename %1</source>
        <translation>%1 umbenennen</translation>
    </message>
    <message>
        <source>Delete %1</source>
        <translation>%1 löschen</translation>
    </message>
</context>
<context>
    <name>NamedMixesRow</name>
    <message>
        <source>Saved Mixes</source>
        <translation>Gespeicherte Mixe</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Fertig</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>Save…</source>
        <translation>Speichern …</translation>
    </message>
    <message>
        <source>Save the ticked outputs as a mix</source>
        <translation>Die angehakten Ausgänge als Mix speichern</translation>
    </message>
    <message>
        <source>Tick two or more outputs to save them as a mix.</source>
        <translation>Haken Sie zwei oder mehr Ausgänge an, um sie als Mix zu speichern.</translation>
    </message>
    <message>
        <source>Name, such as Living room</source>
        <translation>z. B. Wohnzimmer</translation>
    </message>
    <message>
        <source>Name of the new mix</source>
        <translation>Name des neuen Mixes</translation>
    </message>
    <message>
        <source>New name of %1</source>
        <translation>Neuer Name für %1</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Umbenennen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>Notifications</name>
    <message>
        <source>Echomesh — Device Disconnected</source>
        <translation>Echomesh – Gerät getrennt</translation>
    </message>
    <message>
        <source>&quot;%1&quot; left the mix. Open Echomesh to rebuild or reset.</source>
        <translation>„%1“ hat den Mix verlassen. Öffnen Sie Echomesh, um neu aufzubauen oder zurückzusetzen.</translation>
    </message>
    <message>
        <source>Echomesh — Settings</source>
        <translation>Echomesh – Einstellungen</translation>
    </message>
    <message>
        <source>Echomesh — Start at Login</source>
        <translation>Echomesh – Bei Anmeldung starten</translation>
    </message>
    <message>
        <source>Echomesh — Keyboard Shortcut</source>
        <translation>Echomesh — Tastenkürzel</translation>
    </message>
    <message>
        <source>Control+Alt+D now switches sharing on and off. To change it, open Settings, Keyboard, Keyboard Shortcuts, Custom Shortcuts.</source>
        <translation>Strg+Alt+D schaltet das Teilen jetzt ein und aus. Ändern lässt es sich unter Einstellungen, Tastatur, Tastaturkürzel, Eigene Tastaturkürzel.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; left the mix; the other outputs play on.</source>
        <translation>„%1“ hat den Mix verlassen; die anderen Ausgänge spielen weiter.</translation>
    </message>
    <message>
        <source>Echomesh — Battery Low</source>
        <translation>Echomesh — Akku fast leer</translation>
    </message>
    <message>
        <source>&quot;%1&quot; has %2% of its battery left.</source>
        <translation>„%1“ hat noch %2 % Akku.</translation>
    </message>
</context>
<context>
    <name>NumberText</name>
    <message>
        <source>%1&#xa0;ms</source>
        <translation>%1&#xa0;ms</translation>
    </message>
</context>
<context>
    <name>OffsetMeasurement</name>
    <message>
        <source>Measuring needs Share Audio on with two or more outputs.</source>
        <translation>Zum Messen muss „Audio teilen“ mit zwei oder mehr Ausgängen eingeschaltet sein.</translation>
    </message>
    <message>
        <source>The measurement could not play on the output or listen to the input; nothing was changed.</source>
        <translation>Die Messung konnte nicht auf dem Ausgang spielen oder dem Eingang zuhören; nichts wurde geändert.</translation>
    </message>
    <message>
        <source>The measurement was cancelled; nothing was changed.</source>
        <translation>Die Messung wurde abgebrochen; nichts wurde geändert.</translation>
    </message>
    <message>
        <source>The mix changed during the measurement; nothing was changed.</source>
        <translation>Der Mix hat sich während der Messung geändert; nichts wurde geändert.</translation>
    </message>
    <message>
        <source>Fewer than two outputs were heard, so there was nothing to compare; nothing was changed.</source>
        <translation>Weniger als zwei Ausgänge wurden gehört, es gab also nichts zu vergleichen; nichts wurde geändert.</translation>
    </message>
    <message>
        <source>An output of the mix is gone; rebuild the mix, then measure.</source>
        <translation>Ein Ausgang des Mixes ist fort; bauen Sie den Mix neu auf und messen Sie dann.</translation>
    </message>
    <message>
        <source>There is no input called &quot;%1&quot;; the inputs are listed under Sync in the panel. Nothing was changed.</source>
        <translation>Es gibt keinen Eingang namens „%1“; die Eingänge stehen im Fenster unter „Abgleich“. Nichts wurde geändert.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is what an output of the mix plays, not what a microphone hears; choose an input that hears the room. Nothing was changed.</source>
        <translation>„%1“ ist, was ein Ausgang des Mixes spielt, nicht was ein Mikrofon hört; wählen Sie einen Eingang, der den Raum hört. Nichts wurde geändert.</translation>
    </message>
    <message>
        <source>No output was heard: the input may be muted, silent or not the microphone in the room. Nothing was changed.</source>
        <translation>Kein Ausgang war zu hören: Der Eingang ist vielleicht stummgeschaltet, still oder nicht das Mikrofon im Raum. Nichts wurde geändert.</translation>
    </message>
</context>
<context>
    <name>OtherRoomsRow</name>
    <message>
        <source>Play in other rooms</source>
        <translation>In anderen Räumen spielen</translation>
    </message>
    <message>
        <source>Speakers on other computers, through Snapcast</source>
        <translation>Lautsprecher an anderen Computern, über Snapcast</translation>
    </message>
    <message>
        <source>Computers that run snapclient appear under Other Rooms.</source>
        <translation>Computer, auf denen snapclient läuft, erscheinen unter Andere Räume.</translation>
    </message>
    <message>
        <source>Not connected: %1</source>
        <translation>Nicht verbunden: %1</translation>
    </message>
</context>
<context>
    <name>Panel</name>
    <message>
        <source>Multi-Output active</source>
        <translation>Mehrfachausgabe aktiv</translation>
    </message>
    <message>
        <source>Sound server not reachable</source>
        <translation>Soundserver nicht erreichbar</translation>
    </message>
    <message>
        <source>No outputs found</source>
        <translation>Keine Ausgänge gefunden</translation>
    </message>
    <message numerus="yes">
        <source>%n output(s) detected</source>
        <translation>
            <numerusform>%n Ausgang erkannt</numerusform>
            <numerusform>%n Ausgänge erkannt</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Audio mirrored on %n device(s)</source>
        <translation>
            <numerusform>Audio auf %n Gerät gespiegelt</numerusform>
            <numerusform>Audio auf %n Geräte gespiegelt</numerusform>
        </translation>
    </message>
    <message>
        <source>Select two or more devices below</source>
        <translation>Wählen Sie unten zwei oder mehr Geräte</translation>
    </message>
    <message>
        <source>Select one more device to share</source>
        <translation>Wählen Sie noch ein Gerät zum Teilen</translation>
    </message>
    <message numerus="yes">
        <source>%n device(s) ready to share</source>
        <translation>
            <numerusform>%n Gerät bereit zum Teilen</numerusform>
            <numerusform>%n Geräte bereit zum Teilen</numerusform>
        </translation>
    </message>
    <message>
        <source>&quot;%1&quot; disconnected</source>
        <translation>„%1“ getrennt</translation>
    </message>
    <message>
        <source>Rebuild</source>
        <translation>Neu aufbauen</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <source>Built-In</source>
        <translation>Eingebaut</translation>
    </message>
    <message>
        <source>Wireless</source>
        <translation>Drahtlos</translation>
    </message>
    <message>
        <source>Wired</source>
        <translation>Kabelgebunden</translation>
    </message>
    <message>
        <source>sway&apos;s IPC socket does not answer; the panel shows where sway puts it.</source>
        <translation>Der IPC-Socket von sway antwortet nicht; das Fenster erscheint dort, wo sway es hinsetzt.</translation>
    </message>
    <message>
        <source>sway did not place the panel (%1); it shows where sway puts it.</source>
        <translation>sway hat das Fenster nicht platziert (%1); es erscheint dort, wo sway es hinsetzt.</translation>
    </message>
    <message>
        <source>Default input</source>
        <translation>Standardeingang</translation>
    </message>
    <message>
        <source>Other Rooms</source>
        <translation>Andere Räume</translation>
    </message>
    <message>
        <source>&quot;%1&quot; left the mix</source>
        <translation>„%1“ hat den Mix verlassen</translation>
    </message>
    <message>
        <source>The mix plays on without it. It is back now.</source>
        <translation>Der Mix spielt ohne ihn weiter. Jetzt ist er wieder da.</translation>
    </message>
    <message>
        <source>The mix plays on without it. Once it is back, it can join again.</source>
        <translation>Der Mix spielt ohne ihn weiter. Sobald er wieder da ist, kann er wieder dazukommen.</translation>
    </message>
    <message>
        <source>Add %1 back</source>
        <translation>%1 wieder hinzufügen</translation>
    </message>
</context>
<context>
    <name>PanelMode</name>
    <message>
        <source>panel: under the tray icon (X11)</source>
        <translation>Fenster: unter dem Symbol im Systembereich (X11)</translation>
    </message>
    <message>
        <source>panel: a layer-shell surface where the tray was clicked</source>
        <translation>Fenster: eine Layer-Shell-Fläche dort, wo in den Systembereich geklickt wurde</translation>
    </message>
    <message>
        <source>panel: a window where the compositor puts it, closed when it loses the focus</source>
        <translation>Fenster: ein Fenster dort, wo der Compositor es hinsetzt; es schließt sich, wenn es den Fokus verliert</translation>
    </message>
    <message>
        <source>panel: a floating window next to the tray, placed through sway&apos;s IPC</source>
        <translation>Fenster: ein schwebendes Fenster neben dem Systembereich, platziert über die IPC von sway</translation>
    </message>
    <message>
        <source>panel: under the tray icon through XWayland, closed by a click anywhere else</source>
        <translation>Fenster: unter dem Symbol im Systembereich über XWayland; ein Klick anderswohin schließt es</translation>
    </message>
    <message>
        <source>ECHOMESH_PANEL=%1 is none of auto, layer-shell, window and x11</source>
        <translation>ECHOMESH_PANEL=%1 ist keiner der Werte auto, layer-shell, window und x11</translation>
    </message>
    <message>
        <source>X11 was asked for, but there is no XWayland: DISPLAY is not set</source>
        <translation>X11 wurde gewünscht, aber es gibt kein XWayland: DISPLAY ist nicht gesetzt</translation>
    </message>
    <message>
        <source>layer-shell was asked for, but this build of Echomesh has no LayerShellQt</source>
        <translation>Layer-Shell wurde gewünscht, aber dieser Build von Echomesh hat kein LayerShellQt</translation>
    </message>
    <message>
        <source>layer-shell was asked for, but the compositor does not offer it</source>
        <translation>Layer-Shell wurde gewünscht, aber der Compositor bietet sie nicht an</translation>
    </message>
</context>
<context>
    <name>PermissionGateView</name>
    <message>
        <source>Allow Echomesh to manage audio devices?</source>
        <translation>Darf Echomesh Audiogeräte verwalten?</translation>
    </message>
    <message>
        <source>Echomesh creates and configures sound server aggregate devices so you can play sound on two or more outputs at once. Your audio data is not&#xa0;recorded.</source>
        <translation>Echomesh legt zusammengefasste Geräte im Soundserver an und richtet sie ein, damit Sie Ton auf zwei oder mehr Ausgängen zugleich hören können. Ihre Audiodaten werden nicht&#xa0;aufgezeichnet.</translation>
    </message>
    <message>
        <source>Allow</source>
        <translation>Erlauben</translation>
    </message>
    <message>
        <source>Sound server device management requires no special system permissions.</source>
        <translation>Für die Geräteverwaltung im Soundserver sind keine besonderen Systemrechte nötig.</translation>
    </message>
</context>
<context>
    <name>RemoteControl</name>
    <message>
        <source>Sharing could not be switched on.</source>
        <translation>Das Teilen konnte nicht eingeschaltet werden.</translation>
    </message>
    <message>
        <source>Sharing could not be switched off.</source>
        <translation>Das Teilen konnte nicht ausgeschaltet werden.</translation>
    </message>
    <message>
        <source>Echomesh is switching sharing; try again in a moment.</source>
        <translation>Echomesh schaltet gerade das Teilen um; versuchen Sie es gleich noch einmal.</translation>
    </message>
    <message>
        <source>Fewer than two of the selected outputs are connected; tick at least two in the panel.</source>
        <translation>Weniger als zwei der ausgewählten Ausgänge sind angeschlossen; haken Sie im Fenster mindestens zwei an.</translation>
    </message>
    <message>
        <source>The sound server is not reachable.</source>
        <translation>Der Soundserver ist nicht erreichbar.</translation>
    </message>
    <message>
        <source>No output has the UID &quot;%1&quot;; echomesh --status lists them.</source>
        <translation>Kein Ausgang hat die UID „%1“; echomesh --status listet sie auf.</translation>
    </message>
    <message>
        <source>A sync offset is a whole number of milliseconds from 0 to 5000.</source>
        <translation>Ein Versatz ist eine ganze Zahl von Millisekunden von 0 bis 5000.</translation>
    </message>
    <message>
        <source>A measurement is already under way.</source>
        <translation>Eine Messung läuft bereits.</translation>
    </message>
    <message>
        <source>No measurement has set offsets that could be given back.</source>
        <translation>Keine Messung hat Versätze gesetzt, die wiederhergestellt werden könnten.</translation>
    </message>
    <message>
        <source>Echomesh is making the mix again for the new offset; try again in a moment.</source>
        <translation>Echomesh erstellt den Mix für den neuen Versatz neu; versuchen Sie es gleich noch einmal.</translation>
    </message>
    <message>
        <source>An output of the mix is gone; the offset is kept, and used when the mix is rebuilt.</source>
        <translation>Ein Ausgang des Mixes ist fort; der Versatz bleibt gespeichert und gilt, sobald der Mix neu aufgebaut ist.</translation>
    </message>
    <message>
        <source>A volume is a whole number of percent from 0 to 100.</source>
        <translation>Eine Lautstärke ist eine ganze Zahl von Prozent zwischen 0 und 100.</translation>
    </message>
    <message>
        <source>Echomesh is not sharing: there is no mix to set the volume of.</source>
        <translation>Echomesh teilt nicht: Es gibt keinen Mix, dessen Lautstärke sich setzen ließe.</translation>
    </message>
</context>
<context>
    <name>Settings</name>
    <message>
        <source>Echomesh could not read its settings and started with the defaults. The old file is kept as %1.</source>
        <translation>Echomesh konnte seine Einstellungen nicht lesen und ist mit den Voreinstellungen gestartet. Die alte Datei bleibt als %1 erhalten.</translation>
    </message>
    <message>
        <source>Echomesh could not read its settings file %1 and could not move it aside (%2). It starts with the defaults and leaves the file as it is.</source>
        <translation>Echomesh konnte seine Einstellungsdatei %1 weder lesen noch beiseitelegen (%2). Es startet mit den Voreinstellungen und lässt die Datei, wie sie ist.</translation>
    </message>
    <message>
        <source>Echomesh could not save its settings to %1 (%2). Changes last until it quits.</source>
        <translation>Echomesh konnte seine Einstellungen nicht in %1 speichern (%2). Änderungen gelten, bis es beendet wird.</translation>
    </message>
    <message>
        <source>Echomesh could not read its setting &quot;%1&quot; and uses the default for it. It could not keep a copy of %2 either: the value will be replaced when the setting changes.</source>
        <translation>Echomesh konnte seine Einstellung „%1“ nicht lesen und verwendet dafür die Voreinstellung. Es konnte auch keine Kopie von %2 anlegen: Der Wert wird ersetzt, wenn sich die Einstellung ändert.</translation>
    </message>
    <message>
        <source>Echomesh could not read its setting &quot;%1&quot; and uses the default for it. The settings file as it was is kept as %2.</source>
        <translation>Echomesh konnte seine Einstellung „%1“ nicht lesen und verwendet dafür die Voreinstellung. Die Einstellungsdatei bleibt, wie sie war, als %2 erhalten.</translation>
    </message>
</context>
<context>
    <name>Shortcut</name>
    <message>
        <source>GNOME&apos;s settings did not take the shortcut&apos;s %1.</source>
        <translation>Die GNOME-Einstellungen haben „%1“ des Tastenkürzels nicht übernommen.</translation>
    </message>
    <message>
        <source>The shortcut cannot run Echomesh: its program file %1 is gone or cannot be run.</source>
        <translation>Das Tastenkürzel kann Echomesh nicht starten: Die Programmdatei %1 fehlt oder ist nicht ausführbar.</translation>
    </message>
    <message>
        <source>GNOME&apos;s list of custom shortcuts could not be read; nothing was changed.</source>
        <translation>Die Liste eigener Tastaturkürzel in GNOME ließ sich nicht lesen; es wurde nichts geändert.</translation>
    </message>
    <message>
        <source>Echomesh: switch sharing on or off</source>
        <translation>Echomesh: Teilen ein- oder ausschalten</translation>
    </message>
    <message>
        <source>GNOME&apos;s settings did not take the shortcut into their list.</source>
        <translation>Die GNOME-Einstellungen haben das Tastenkürzel nicht in ihre Liste aufgenommen.</translation>
    </message>
</context>
<context>
    <name>Snapcast</name>
    <message>
        <source>The Snapcast server setting &quot;%1&quot; is not a host name or host:port</source>
        <translation>Die Einstellung des Snapcast-Servers „%1“ ist kein Hostname und kein Host:Port</translation>
    </message>
    <message>
        <source>There is no runtime folder (XDG_RUNTIME_DIR) for the FIFO the speakers in other rooms are fed through</source>
        <translation>Es gibt keinen Laufzeitordner (XDG_RUNTIME_DIR) für das FIFO, über das die Lautsprecher in anderen Räumen gespeist werden</translation>
    </message>
    <message>
        <source>No answer from the Snapcast server: %1</source>
        <translation>Keine Antwort vom Snapcast-Server: %1</translation>
    </message>
    <message>
        <source>The Snapcast server at %1 has no stream that plays Echomesh. Add this line to the [stream] section of its snapserver.conf and restart it: %2</source>
        <translation>Der Snapcast-Server unter %1 hat keinen Stream, der Echomesh spielt. Fügen Sie diese Zeile in den Abschnitt [stream] seiner snapserver.conf ein und starten Sie ihn neu: %2</translation>
    </message>
    <message>
        <source>the speakers in other rooms are switched off</source>
        <translation>die Lautsprecher in anderen Räumen sind ausgeschaltet</translation>
    </message>
    <message>
        <source>the sound server could not make the sink that feeds the speakers in other rooms (%1)</source>
        <translation>der Soundserver konnte die Senke nicht anlegen, die die Lautsprecher in anderen Räumen speist (%1)</translation>
    </message>
    <message>
        <source>snapserver could not be started; install the package snapserver to play in other rooms</source>
        <translation>snapserver konnte nicht gestartet werden; installieren Sie das Paket snapserver, um in anderen Räumen zu spielen</translation>
    </message>
    <message>
        <source>the Snapcast server did not answer the connection within 3 seconds</source>
        <translation>der Snapcast-Server hat die Verbindung nicht innerhalb von 3 Sekunden angenommen</translation>
    </message>
    <message>
        <source>the speakers in other rooms would sound %1 ms late, more than the 5000 ms the other outputs can wait</source>
        <translation>die Lautsprecher in anderen Räumen würden %1 ms zu spät klingen, mehr als die 5000 ms, die die anderen Ausgänge warten können</translation>
    </message>
    <message>
        <source>could not make the folder %1: %2</source>
        <translation>der Ordner %1 konnte nicht angelegt werden: %2</translation>
    </message>
    <message>
        <source>%1 is not a folder of yours that only you can open; the speakers in other rooms need one</source>
        <translation>%1 ist kein eigener Ordner, den nur Sie öffnen können; die Lautsprecher in anderen Räumen brauchen einen</translation>
    </message>
    <message>
        <source>could not remove %1: %2</source>
        <translation>%1 konnte nicht entfernt werden: %2</translation>
    </message>
    <message>
        <source>could not make the FIFO %1: %2</source>
        <translation>das FIFO %1 konnte nicht angelegt werden: %2</translation>
    </message>
    <message>
        <source>could not open the FIFO %1: %2</source>
        <translation>das FIFO %1 konnte nicht geöffnet werden: %2</translation>
    </message>
    <message>
        <source>not connected to the Snapcast server</source>
        <translation>nicht mit dem Snapcast-Server verbunden</translation>
    </message>
    <message>
        <source>the Snapcast server at %1 did not give its status (%2)</source>
        <translation>der Snapcast-Server unter %1 hat seinen Status nicht genannt (%2)</translation>
    </message>
    <message>
        <source>the Snapcast server at %1 did not answer within 3 seconds</source>
        <translation>der Snapcast-Server unter %1 hat nicht innerhalb von 3 Sekunden geantwortet</translation>
    </message>
    <message>
        <source>the Snapcast server at %1 sent a message longer than 4 MiB</source>
        <translation>der Snapcast-Server unter %1 hat eine Nachricht über 4 MiB geschickt</translation>
    </message>
    <message>
        <source>snapserver ended (exit code %1); the speakers in other rooms are silent until Play in other rooms is switched on again</source>
        <translation>snapserver wurde beendet (Exit-Code %1); die Lautsprecher in anderen Räumen schweigen, bis „In anderen Räumen spielen“ wieder eingeschaltet wird</translation>
    </message>
    <message>
        <source>port %1 is in use, perhaps by a Snapcast server that already runs here; name that server as snapcastServer in Echomesh&apos;s settings.json to play through it</source>
        <translation>Port %1 ist belegt, vielleicht von einem Snapcast-Server, der hier schon läuft; tragen Sie diesen Server als snapcastServer in die settings.json von Echomesh ein, um über ihn zu spielen</translation>
    </message>
</context>
<context>
    <name>SoundServer</name>
    <message>
        <source>the sound server&apos;s version could not be read (&quot;%1&quot;); the multi-output device gets the arguments PulseAudio takes.</source>
        <translation>die Version des Soundservers war nicht zu lesen („%1“); das Mehrfachausgabegerät bekommt die Argumente, die PulseAudio nimmt.</translation>
    </message>
    <message>
        <source>the sound server could not make the delay that keeps the outputs in time (is the package ladspa-sdk installed?)</source>
        <translation>der Sound-Server konnte die Verzögerung nicht erstellen, die die Ausgänge gleichzeitig klingen lässt (ist das Paket ladspa-sdk installiert?)</translation>
    </message>
</context>
<context>
    <name>StatusText</name>
    <message>
        <source>%1 (not connected)</source>
        <translation>%1 (nicht angeschlossen)</translation>
    </message>
    <message>
        <source>none</source>
        <translation>keine</translation>
    </message>
    <message>
        <source>Sharing: on</source>
        <translation>Teilen: ein</translation>
    </message>
    <message>
        <source>Sharing: off</source>
        <translation>Teilen: aus</translation>
    </message>
    <message>
        <source>(switching)</source>
        <translation>(wird umgeschaltet)</translation>
    </message>
    <message>
        <source>Mix:</source>
        <translation>Mix:</translation>
    </message>
    <message>
        <source>Selected outputs:</source>
        <translation>Ausgewählte Ausgänge:</translation>
    </message>
    <message>
        <source>Sync offsets:</source>
        <translation>Versätze:</translation>
    </message>
    <message>
        <source>%1 ms</source>
        <translation>%1 ms</translation>
    </message>
    <message>
        <source>offset kept at %1 ms</source>
        <translation>Versatz bleibt bei %1 ms</translation>
    </message>
    <message>
        <source>offset %1 ms</source>
        <translation>Versatz %1 ms</translation>
    </message>
    <message>
        <source>(pending: the mix does not play with it yet)</source>
        <translation>(ausstehend: Der Mix spielt noch nicht damit)</translation>
    </message>
    <message>
        <source>(making the mix again for new offsets)</source>
        <translation>(Mix wird für neue Versätze neu erstellt)</translation>
    </message>
    <message>
        <source>Other rooms:</source>
        <translation>Andere Räume:</translation>
    </message>
    <message>
        <source>Saved mix: %1</source>
        <translation>Gespeicherter Mix: %1</translation>
    </message>
    <message>
        <source>Volume: %1</source>
        <translation>Lautstärke: %1</translation>
    </message>
    <message>
        <source>(muted)</source>
        <translation>(stummgeschaltet)</translation>
    </message>
    <message>
        <source>Saved mixes:</source>
        <translation>Gespeicherte Mixe:</translation>
    </message>
</context>
<context>
    <name>Tray</name>
    <message>
        <source>Show Panel</source>
        <translation>Fenster zeigen</translation>
    </message>
    <message>
        <source>Share Audio</source>
        <translation>Audio teilen</translation>
    </message>
    <message>
        <source>Rescan audio devices</source>
        <translation>Audiogeräte neu suchen</translation>
    </message>
    <message>
        <source>Start at login</source>
        <translation>Bei Anmeldung starten</translation>
    </message>
    <message>
        <source>Quit Echomesh</source>
        <translation>Echomesh beenden</translation>
    </message>
    <message>
        <source>this desktop shows no system tray; the icon appears once one runs. Until then, echomesh --show opens the panel and Control+Alt+D switches sharing.</source>
        <translation>dieser Desktop zeigt keinen Systembereich; das Symbol erscheint, sobald einer läuft. Bis dahin öffnet echomesh --show das Fenster, und Strg+Alt+D schaltet das Teilen um.</translation>
    </message>
    <message>
        <source>the tray item could not be offered on the session bus; the tray may not show it.</source>
        <translation>das Symbol konnte auf dem Sitzungsbus nicht angeboten werden; der Systembereich zeigt es vielleicht nicht.</translation>
    </message>
    <message>
        <source>the tray host refused the tray item: %1</source>
        <translation>der Systembereich hat das Symbol abgelehnt: %1</translation>
    </message>
    <message>
        <source>Echomesh — sharing on</source>
        <translation>Echomesh — Teilen an</translation>
    </message>
    <message>
        <source>Echomesh — sharing off</source>
        <translation>Echomesh — Teilen aus</translation>
    </message>
    <message>
        <source>Set up the shortcut…</source>
        <translation>Tastenkürzel einrichten …</translation>
    </message>
    <message>
        <source>Keep playing when an output goes</source>
        <translation>Weiterspielen, wenn ein Ausgang wegfällt</translation>
    </message>
</context>
<context>
    <name>Units</name>
    <message>
        <source>%1%</source>
        <translation>%1&#xa0;%</translation>
    </message>
    <message>
        <source>%1 kHz</source>
        <translation>%1&#xa0;kHz</translation>
    </message>
    <message>
        <source>.</source>
        <comment>the decimal separator</comment>
        <translation>,</translation>
    </message>
</context>
<context>
    <name>VolumeLine</name>
    <message>
        <source>Muted</source>
        <translation>Stummgeschaltet</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>Lautstärke</translation>
    </message>
</context>
</TS>
