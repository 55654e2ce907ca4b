/*
 * Holds the interface's wording as compile-time constants, each a pair of literals with English
 * first and Polish second. A change of meaning has to be made in both halves, or the two languages
 * tell the user different things. Being inline constexpr, the constants can be included from many
 * source files without clashing at link time. Several entries are fragments rather than whole
 * phrases: a space at the start or end marks the side where a value or another fragment joins. The
 * namespaces keep equal names apart, such as the two called stop.
 */
#pragma once

#include "util/Lang.h"

// Every text the widgets show, English and Polish side by side: the window's own, then the
// load strip's, the record controls' and the EXT IN settings'.
namespace tessiro::uiTexts {

// Window and header.
inline constexpr Text appName{"Orlo Tessiro", "Orlo Tessiro"};
inline constexpr Text eyebrow{"LIVE INSTRUMENT HOST", "HOST INSTRUMENTÓW NA ŻYWO"};
// The instrument count goes between this and subtitleEnd, so this half ends in a space and the
// other begins with one. With 8 the English reads "LV2 plug-in host – up to 8 instruments, each
// with its own keyboard and MIDI channel."
inline constexpr Text subtitleStart{"LV2 plug-in host – up to ", "Host wtyczek LV2 – do "};
inline constexpr Text subtitleEnd{" instruments, each with its own keyboard and MIDI channel.",
                                  " instrumentów, każdy z własną klawiaturą i kanałem MIDI."};
inline constexpr Text userGuide{"User guide", "Instrukcja"};

// Status row.
inline constexpr Text hostRunning{"Host running", "Host działa"};
inline constexpr Text hostStopped{"Host stopped", "Host zatrzymany"};
inline constexpr Text start{"Start", "Uruchom"};
// Kept separate from recordTexts::stop because Polish says "Zatrzymaj" here and "Zakończ" for a
// recording, though the English is "Stop" in both.
inline constexpr Text stop{"Stop", "Zatrzymaj"};
inline constexpr Text midi{"MIDI", "MIDI"};
inline constexpr Text midiActivity{"MIDI activity", "Aktywność MIDI"};

// Audio & MIDI.
inline constexpr Text audioAndMidi{"Audio & MIDI", "Audio i MIDI"};
inline constexpr Text output{"Output", "Wyjście"};
inline constexpr Text refreshDeviceList{"Refresh device list", "Odśwież listę urządzeń"};
inline constexpr Text masterVolume{"Master volume", "Głośność ogólna"};
inline constexpr Text buffer{"Buffer", "Bufor"};
// The device names go between this and devicesSuffix, while noMidiDevices is a complete phrase
// that reads correctly without either.
inline constexpr Text devicesPrefix{"Devices: ", "Urządzenia: "};
inline constexpr Text devicesSuffix{" – choose the input for each instrument",
                                    " – wejście wybierasz przy każdym instrumencie"};
inline constexpr Text noMidiDevices{"No MIDI devices", "Brak urządzeń MIDI"};
inline constexpr Text refreshMidiSources{"Refresh MIDI sources", "Odśwież źródła MIDI"};
inline constexpr Text computerKeyboard{"Computer keyboard", "Klawiatura komputera"};
inline constexpr Text keyboardHelp{
    "A–' white keys, W E T Y U O P black · Z/X octave · C hold · V/B velocity · 1–8 channel",
    "A–' białe klawisze, W E T Y U O P czarne · Z/X oktawa · C hold · V/B dynamika · 1–8 kanał"};
inline constexpr Text keyboardChannel{"Keyboard channel", "Kanał klawiatury"};
inline constexpr Text channelPrefix{"Channel ", "Kanał "};

// Setups.
inline constexpr Text setups{"Setups", "Zestawy"};
inline constexpr Text saveTo{"Save to ", "Zapisz w "};
inline constexpr Text rename{"Rename", "Zmień nazwę"};
inline constexpr Text remove{"Delete", "Usuń"};
// The setup's name follows the space, and modifiedSuffix brings its own leading space and bullet,
// as in "Active: Piano • modified".
inline constexpr Text activePrefix{"Active: ", "Aktywny: "};
inline constexpr Text setupsFollowProgramChange{"Setups follow Program Change",
                                                "Zestawy zmienia Program Change"};
inline constexpr Text programChannel{"Program Change channel", "Kanał Program Change"};
inline constexpr Text programChannelOff{"Off", "Wył."};
inline constexpr Text tailLimit{"Old sound rings up to", "Stare brzmienie wybrzmiewa do"};
// The compiler joins adjacent literals with nothing between them, so the space before each closing
// quote inside a sentence is what separates the words. Without it the English would read "to the
// endfor at most".
inline constexpr Text tailLimitTip{
    "After a setup switch, an instrument that leaves its slot plays its held notes to the end "
    "for at most this long",
    "Po zmianie zestawu instrument, który opuszcza slot, dogrywa trzymane nuty najwyżej tak "
    "długo"};
inline constexpr Text secondsSuffix{" s", " s"};
inline constexpr Text modifiedSuffix{" • modified", " • zmieniony"};
inline constexpr Text loadSetup{"Load setup", "Wczytaj zestaw"};
inline constexpr Text setupReady{"ready", "gotowy"};
inline constexpr Text setupLoadsOnRecall{"loads on recall", "ładuje się po wybraniu"};
inline constexpr Text emptySetup{"Empty – select it and click “Save”",
                                 "Pusty – zaznacz i kliknij „Zapisz”"};
inline constexpr Text damagedSetupName{"damaged", "uszkodzony"};
// Starts with a space because it is appended to a preceding sentence. It promises that the damaged
// file is moved away rather than overwritten, so saving to such a setup has to move the file
// before writing.
inline constexpr Text damagedSetupHint{" Saving here first moves the damaged file aside.",
                                       " Zapisanie tutaj najpierw odłoży uszkodzony plik."};

// Instruments.
inline constexpr Text instruments{"Instruments", "Instrumenty"};
inline constexpr Text pluginColumn{"Plug-in", "Wtyczka"};
inline constexpr Text midiInputColumn{"MIDI input", "Wejście MIDI"};
inline constexpr Text midiChannelColumn{"MIDI channel", "Kanał MIDI"};
inline constexpr Text levelColumn{"Level", "Poziom"};
inline constexpr Text keysColumn{"Keys", "Klawisze"};

// Slot row.
inline constexpr Text plugin{"Plug-in", "Wtyczka"};
inline constexpr Text input{"Input", "Wejście"};
inline constexpr Text channel{"Channel", "Kanał"};
inline constexpr Text omni{"Omni", "Omni"};
inline constexpr Text emptyEntry{"— empty —", "— pusty —"};
inline constexpr Text extInEntry{"external instrument", "instrument zewnętrzny"};
inline constexpr Text pluginUnavailable{"Plug-in unavailable", "Wtyczka niedostępna"};
// After a catalogue entry that can never load here; its reason is the tooltip.
inline constexpr Text cannotLoadMark{" (unavailable)", " (niedostępna)"};
inline constexpr Text allInputs{"All inputs", "Wszystkie wejścia"};
inline constexpr Text disconnectedDevice{"Disconnected device", "Niepodłączone urządzenie"};
inline constexpr Text doubleClickZero{"Double-click – 0 dB", "Dwuklik – 0 dB"};
inline constexpr Text level{"Level", "Poziom"};
inline constexpr Text mute{"Mute", "Wycisz"};
inline constexpr Text hold{"Hold", "Hold"};
// Names the C key, as keyboardHelp does, so a changed shortcut has to be edited in both texts and
// in both languages.
inline constexpr Text holdHelp{
    "Hold – notes keep sounding after you release the keys (C on the computer keyboard)",
    "Hold – zagrane nuty brzmią dalej po puszczeniu klawiszy (C na klawiaturze komputera)"};
inline constexpr Text status{"Status", "Stan"};
inline constexpr Text levelMeter{"Level meter", "Miernik poziomu"};
// What a screen reader says of a slot's status icon.
inline constexpr Text statusEmpty{"Empty", "Pusty"};
inline constexpr Text statusIdle{"Idle", "Bezczynny"};
inline constexpr Text statusLoading{"Loading", "Wczytywanie"};
inline constexpr Text statusRunning{"Running", "Działa"};
inline constexpr Text statusFailed{"Failed", "Błąd"};
inline constexpr Text extInSettings{"EXT IN settings", "Ustawienia EXT IN"};
inline constexpr Text pluginWindow{"Plug-in window", "Okno wtyczki"};
inline constexpr Text clearSlot{"Clear slot", "Zwolnij slot"};

// Credits and menus.
inline constexpr Text copied{"copied ✓", "skopiowano ✓"};
inline constexpr Text copyVersionHelp{
    "Click to copy version info (for bug reports)",
    "Kliknij, aby skopiować informacje o wersji (do zgłoszenia błędu)"};
inline constexpr Text versionWord{"Version ", "Wersja "};
inline constexpr Text ideaAndConcept{"Idea and concept", "Pomysł i koncepcja"};
inline constexpr Text aboutApp{"About Orlo Tessiro", "O programie Orlo Tessiro"};
inline constexpr Text userGuideMenu{"Orlo Tessiro User Guide", "Instrukcja Orlo Tessiro"};
inline constexpr Text quitApp{"Quit Orlo Tessiro", "Zakończ Orlo Tessiro"};
inline constexpr Text runInOwnProcess{"Run in its own process", "Uruchamiaj we własnym procesie"};
inline constexpr Text allInOwnProcess{"Run Every Plug-in in Its Own Process",
                                      "Uruchamiaj każdą wtyczkę we własnym procesie"};
inline constexpr Text keepSetupsReady{"Keep setups ready", "Trzymaj zestawy w gotowości"};
inline constexpr Text keepAllReady{"All", "Wszystkie"};
inline constexpr Text keepNeighboursReady{"Only neighbours", "Tylko sąsiednie"};
inline constexpr Text keepNoneReady{"Off", "Wyłączone"};
inline constexpr Text readyBudget{"Memory for ready setups…", "Pamięć na gotowe zestawy…"};
// States the unit, so the number typed is in megabytes: 512 means 512 MB, not bytes or a
// percentage. If the code reading the number changes its unit, this prompt has to change too.
inline constexpr Text readyBudgetPrompt{"Megabytes the setups kept ready may hold:",
                                        "Ile megabajtów mogą zająć zestawy w gotowości:"};
inline constexpr Text helpMenu{"Help", "Pomoc"};
inline constexpr Text panic{"Panic", "Panika"};

// MIDI learn.
inline constexpr Text learnMidiControl{"Learn MIDI control", "Naucz kontrolera MIDI"};
inline constexpr Text forgetMidiControl{"Forget MIDI control", "Zapomnij kontroler MIDI"};
inline constexpr Text learningMidiControl{"Move a control or play a key… (Esc cancels)",
                                          "Porusz kontrolerem lub zagraj klawisz… (Esc anuluje)"};
// Describes a control that has not caught up yet: with the value at 80 and the knob at 20, the
// value waits until the knob reaches 80, which avoids a sudden jump.
inline constexpr Text midiControlWaiting{"waiting for the control to reach the current value",
                                         "czeka, aż kontroler dojdzie do bieżącej wartości"};
inline constexpr Text midiControls{"MIDI controls", "Kontrolery MIDI"};
inline constexpr Text midiControlsMenu{"MIDI Controls…", "Kontrolery MIDI…"};
// Quotes learnMidiControl word for word in both languages, so a change to that text has to be
// repeated here, or the instruction names a menu entry the user cannot find.
inline constexpr Text noMidiControls{
    "No MIDI controls yet. Right-click a control and choose “Learn MIDI control”.",
    "Brak kontrolerów MIDI. Kliknij prawym przyciskiem element i wybierz „Naucz kontrolera "
    "MIDI”."};
inline constexpr Text removeMapping{"Remove", "Usuń"};
// CC is the MIDI abbreviation for Control Change and stays the same in Polish; the trailing space
// takes the number, as in "CC 74".
inline constexpr Text controllerWord{"CC ", "CC "};
inline constexpr Text noteWord{"Note ", "Nuta "};
inline constexpr Text channelWord{"channel ", "kanał "};
inline constexpr Text anyInput{"any input", "dowolne wejście"};
inline constexpr Text anyInputEntry{"Any input", "Dowolne wejście"};
inline constexpr Text parameterWord{"parameter ", "parametr "};
inline constexpr Text setupTarget{"Setup ", "Zestaw "};
inline constexpr Text startStop{"Start/Stop", "Uruchom/Zatrzymaj"};
inline constexpr Text panicMenu{"Panic – All Notes Off", "Panika – wyłącz wszystkie nuty"};
// The 2 s limit is written into the wording, so it has to agree with the time the panic code
// allows. The first press silences notes; a second one within that time resets the plug-ins that
// still sound.
inline constexpr Text panicHelp{
    "Silence stuck notes in every slot; press again within 2 s to reset plug-ins that still sound",
    "Wycisza zawieszone nuty we wszystkich slotach; ponownie w ciągu 2 s zeruje wtyczki, które "
    "nadal grają"};

// Help window.
inline constexpr Text helpWindowTitle{"Orlo Tessiro User Guide", "Instrukcja – Orlo Tessiro"};
inline constexpr Text userGuideEyebrow{"USER GUIDE", "INSTRUKCJA"};

// Key range and transpose.
inline constexpr Text keyZone{"Key range and transpose", "Zakres klawiszy i transpozycja"};
inline constexpr Text allKeys{"All keys", "Wszystkie"};
inline constexpr Text lowestKey{"Lowest key", "Najniższy klawisz"};
inline constexpr Text highestKey{"Highest key", "Najwyższy klawisz"};
inline constexpr Text transpose{"Transpose", "Transpozycja"};
inline constexpr Text semitones{" semitones", " półtonów"};
inline constexpr Text learnKeys{"Learn", "Naucz"};
inline constexpr Text learnPrompt{"Play the lowest and the highest key…",
                                  "Zagraj najniższy i najwyższy klawisz…"};
inline constexpr Text fullRange{"Full range", "Pełny zakres"};
inline constexpr Text velocityCurve{"Velocity curve", "Krzywa dynamiki"};
inline constexpr Text curveLinear{"Linear", "Liniowa"};
inline constexpr Text curveSoft{"Soft", "Miękka"};
inline constexpr Text curveHard{"Hard", "Twarda"};
inline constexpr Text curveFixed{"Fixed", "Stała"};
inline constexpr Text fixedVelocity{"Fixed velocity", "Stała dynamika"};
inline constexpr Text velocityRange{"Velocity range", "Zakres dynamiki"};
inline constexpr Text lowestVelocity{"Lowest velocity", "Najniższa dynamika"};
inline constexpr Text highestVelocity{"Highest velocity", "Najwyższa dynamika"};
inline constexpr Text receives{"Receives", "Odbiera"};
inline constexpr Text receiveSustain{"Sustain pedal", "Pedał sustain"};
// Says "other" because the sustain pedal is itself a MIDI controller, number 64, and has its own
// entry in receiveSustain.
inline constexpr Text receiveControllers{"Other controllers", "Pozostałe kontrolery"};
inline constexpr Text receivePitchBend{"Pitch bend", "Pitch bend"};
inline constexpr Text receiveAftertouch{"Aftertouch", "Aftertouch"};
inline constexpr Text receiveProgramChange{"Program change", "Zmiana programu"};
inline constexpr Text close{"Close", "Zamknij"};
// The range 0–127 is that of a MIDI note number, which has seven bits. The input field has to
// accept both forms named here, note names and plain numbers.
inline constexpr Text badNoteName{"Type a note such as C4 or F#2, or a number 0–127.",
                                  "Wpisz nutę, np. C4 lub F#2, albo liczbę 0–127."};
// The wording rules out only a lowest key above the highest: 60 and 60 is a range of one key,
// while 61 and 60 is refused.
inline constexpr Text lowAboveHigh{"The lowest key cannot lie above the highest.",
                                   "Najniższy klawisz nie może leżeć powyżej najwyższego."};
// Plug-in window.
inline constexpr Text presets{"Presets", "Presety"};
inline constexpr Text noPresets{"No presets", "Brak presetów"};
inline constexpr Text noControls{"This plug-in has no controls.",
                                 "Ta wtyczka nie ma żadnych regulatorów."};
// By convention the ellipsis signals that a question follows before anything is saved; presetName
// is the text of that question.
inline constexpr Text savePreset{"Save preset…", "Zapisz preset…"};
inline constexpr Text pluginOutputs{"Outputs", "Wyjścia"};
inline constexpr Text presetName{"Preset name:", "Nazwa presetu:"};
inline constexpr Text chooseFile{"Choose…", "Wybierz…"};
inline constexpr Text chooseFileTitle{"Choose a file", "Wybierz plik"};
inline constexpr Text noFile{"No file", "Brak pliku"};
inline constexpr Text allFiles{"All files", "Wszystkie pliki"};

} // namespace tessiro::uiTexts

namespace tessiro::loadTexts {

inline constexpr Text dsp{"DSP", "DSP"};
inline constexpr Text cpu{"CPU", "CPU"};
inline constexpr Text ram{"RAM", "RAM"};
inline constexpr Text readyMemory{"Ready", "Gotowe"};
inline constexpr Text readyMemoryHelp{"Memory held by the setups kept ready for an instant switch.",
                                      "Pamięć zajęta przez zestawy gotowe do natychmiastowej "
                                      "zmiany."};
inline constexpr Text dropouts{"Dropouts", "Przerwy"};
inline constexpr Text inactive{"–", "–"}; // an en dash

// The figure compares computing time with the time the buffer lasts. At 48 kHz a buffer of 480
// frames lasts 10 ms, so 7 ms of work is 70%, and beyond 10 ms the sound arrives too late.
inline constexpr Text dspHelp{
    "How much of each buffer's time all plug-ins need to compute the sound. At 100% you will "
    "hear clicks – increase the buffer or switch off an instrument.",
    "Ile czasu jednego bufora zajmuje policzenie dźwięku przez wszystkie wtyczki. Przy 100% "
    "pojawiają się trzaski – wtedy zwiększ bufor albo wyłącz któryś instrument."};
// Measured against the whole computer, so on 8 equal cores one fully busy core is about 12.5%.
// This figure leaves out plug-ins in a separate process, whereas ramHelp counts plug-ins in, so
// the two cover different things.
inline constexpr Text cpuHelp{
    "How much of the whole computer's processor power the program uses (plug-ins running in a "
    "separate process are not included).",
    "Ile mocy procesora całego komputera zużywa program (bez wtyczek działających w osobnym "
    "procesie)."};
inline constexpr Text ramHelp{"How much memory the program uses, plug-ins included.",
                              "Ile pamięci zajmuje program razem z wtyczkami."};
inline constexpr Text dropoutsHelp{
    "How many times the computer couldn't compute the sound in time (a possible click). Click "
    "to reset.",
    "Ile razy komputer nie zdążył policzyć dźwięku na czas (możliwy trzask). Kliknij, aby "
    "wyzerować."};

} // namespace tessiro::loadTexts

namespace tessiro::recordTexts {

inline constexpr Text record{"Record", "Nagraj"};
inline constexpr Text stop{"Stop", "Zakończ"};
// Repeats the Ctrl+R of recordTipEnd, since one shortcut both starts and stops a recording; a new
// shortcut has to be entered in both.
inline constexpr Text stopTip{"Stop recording (Ctrl+R)", "Zakończ nagrywanie (Ctrl+R)"};
// The tip is joined from this, an optional recordTipStems and recordTipEnd. With the middle piece
// it reads "Record the mix, separate tracks and MIDI to a session folder (Ctrl+R)", without it
// "Record the mix and MIDI to a session folder (Ctrl+R)". The comma and spaces belong to the later
// pieces, so leaving out the middle one leaves no stray punctuation.
inline constexpr Text recordTipStart{"Record the mix", "Nagraj sumę"};
inline constexpr Text recordTipStems{", separate tracks", ", osobne ślady"};
inline constexpr Text recordTipEnd{" and MIDI to a session folder (Ctrl+R)",
                                   " i MIDI do folderu sesji (Ctrl+R)"};
inline constexpr Text recordings{"Recordings", "Nagrania"};
inline constexpr Text separateTracks{"Separate track for each instrument",
                                     "Osobny ślad każdego instrumentu"};
inline constexpr Text recordingsFolder{"Recordings folder…", "Folder nagrań…"};
inline constexpr Text showInFileManager{"Show in file manager", "Pokaż w menedżerze plików"};
inline constexpr Text elapsed{"Recording time", "Czas nagrania"};

} // namespace tessiro::recordTexts

namespace tessiro::extTexts {

inline constexpr Text title{"EXT IN", "EXT IN"};
inline constexpr Text description{
    "External instrument: notes go out over MIDI (e.g. to an iPad or a synth), the sound comes "
    "back through an audio input and plays like any other slot.",
    "Instrument zewnętrzny: nuty wychodzą przez MIDI (np. do iPada albo syntezatora), dźwięk "
    "wraca wejściem audio i gra jak każdy inny slot."};
inline constexpr Text audioInput{"Audio input", "Wejście audio"};
inline constexpr Text channels{"Channels", "Kanały"};
inline constexpr Text midiOutput{"MIDI output", "Wyjście MIDI"};
inline constexpr Text systemDefaultInput{"System default input", "Domyślne wejście systemu"};
inline constexpr Text disconnectedDevice{"Disconnected device", "Niepodłączone urządzenie"};
// The words in brackets tell the user that the slot still plays its audio input when no notes are
// sent out.
inline constexpr Text noMidiOutput{"— none (audio only) —", "— brak (tylko dźwięk) —"};
// Points to the slot row because midiOutput in these settings is the opposite direction: it says
// where notes go, not where they come from.
inline constexpr Text note{
    "Notes for EXT IN are chosen like for a plug-in: with the MIDI input and channel in the slot "
    "row. The lowest latency comes from using the same audio interface for input and output.",
    "Nuty dla EXT IN wybierasz jak dla wtyczki: wejściem MIDI i kanałem w wierszu slotu. "
    "Najniższe opóźnienie daje wejście i wyjście na tym samym interfejsie audio."};

} // namespace tessiro::extTexts
