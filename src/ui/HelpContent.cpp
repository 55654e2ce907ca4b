/*
 * Builds the whole user guide as a HelpDoc of titled sections in the current language. doc() sets
 * the title and lead, then appends the sections in reading order; for each text pick() chooses the
 * English or Polish wording, and section() adds a fresh id. Nothing is cached, so each call gives
 * a new document with new ids, and a change of language shows only in a document built afterwards.
 * The asterisks in the texts are markup that passes through here unchanged, so whatever displays
 * the guide has to interpret it.
 */
#include "ui/HelpContent.h"

#include "util/Lang.h"

#include <cstdio>
#include <random>

namespace tessiro {

namespace {

// The language is asked for at each call, not once at start-up. Both wordings are passed every
// time and one is copied into the result, so neither pointer may be null. A new text needs both
// languages here, with the English one first.
std::string pick(const char* english, const char* polish) {
    return Lang::isPolish() ? polish : english;
}

// A random (version 4) UUID.
std::string freshId() {
    // Each thread has its own generator, seeded once on its first call, so threads need no lock
    // between them. One draw gives 64 bits, and the two draws below fill the 128 bits of the id.
    static thread_local std::mt19937_64 random{std::random_device{}()};
    std::uint64_t high = random();
    std::uint64_t low = random();
    // Replaces bits 12 to 15 with 4, the version digit that opens the third group: 9abc becomes
    // 4abc.
    high = (high & ~0xF000ull) | 0x4000ull;
    // Sets the top two bits to binary 10, the standard variant, so the fourth group starts with 8,
    // 9, a or b. For example, 7123 becomes b123.
    low = (low & ~(3ull << 62)) | (2ull << 62);
    // Room for 32 hex digits, four hyphens and the closing null.
    char text[37];
    // The high half supplies the first three groups and the low half the last two. The zero-padded
    // widths keep leading zeros, so the length is the same for every id. The casts matter because
    // snprintf trusts its format: %x reads an unsigned int and %llx an unsigned long long.
    std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%012llx", unsigned(high >> 32),
                  unsigned((high >> 16) & 0xFFFF), unsigned(high & 0xFFFF), unsigned(low >> 48),
                  static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFull));
    return text;
}

// Takes both arguments by value and moves them on, so the list of items is not copied again here.
// The braces rely on HelpSection taking id, title and items in this order.
HelpSection section(std::string title, std::vector<HelpItem> items) {
    return {freshId(), std::move(title), std::move(items)};
}

// Pairs the keys with what they do. The first row's eleven keys match the eleven white notes from
// C to the F above the next C, and the second row's seven match the black notes between them. The
// letters are the same in both languages; of the key names only the space bar's is translated. The
// rows are plain text, so a change to the real key assignment has to be repeated here by hand.
std::vector<HelpKeyRow> keyTable() {
    return {
        {"A S D F G H J K L ; '", pick("white keys – C up to F an octave higher",
                                       "białe klawisze – od C do F oktawę wyżej")},
        {"W E T Y U O P", pick("black keys", "czarne klawisze")},
        {"Z / X", pick("octave down / up", "oktawa w dół / w górę")},
        {"V / B", pick("velocity softer / louder", "dynamika ciszej / głośniej")},
        {"C", pick("hold for instruments on the current keyboard channel",
                   "hold dla instrumentów na bieżącym kanale klawiatury")},
        {"1 … 8", pick("keyboard MIDI channel", "kanał MIDI klawiatury")},
        {pick("Space", "Spacja"), pick("start / stop", "uruchom / zatrzymaj")},
    };
}

} // namespace

HelpDoc HelpContent::doc() {
    HelpDoc doc;
    // Not passed through pick(), so the title is the same in both languages.
    doc.title = "Orlo Tessiro";
    // The limit of eight is typed into both wordings, like the other figures in the guide. Nothing
    // derives them from the program's constants, so a changed limit means editing each text in
    // both languages.
    doc.lead = pick("A player for LV2 virtual instruments – no DAW needed. Up to eight instruments "
                    "at once, each with its own controller keyboard and MIDI channel.",
                    "Odtwarzacz instrumentów wirtualnych LV2 bez DAW-a. Do ośmiu instrumentów "
                    "naraz, każdy może mieć własną klawiaturę sterującą i własny kanał MIDI.");
    // The steps form a sequence from choosing the output to opening the plug-in window, so a new
    // one belongs at the point where the user needs it. On buffer and latency: at 48 kHz a buffer
    // of 256 samples lasts 5.3 ms, one of 1024 samples 21.3 ms. That is the trade-off the first
    // step describes, as a shorter buffer leaves less time to compute each block.
    doc.sections.push_back(
        section(pick("Getting started", "Jak zacząć"),
                {
                    HelpItem::step(
                        pick("**Output and buffer** – choose the audio output and buffer size "
                             "(16–1024 samples). A smaller buffer means lower latency but more CPU "
                             "load; the latency in milliseconds is shown next to it.",
                             "**Wyjście i bufor** – wybierz wyjście audio i rozmiar bufora "
                             "(16–1024 próbek). Mniejszy bufor to mniejsze opóźnienie, ale większe "
                             "obciążenie komputera; obok widać opóźnienie w milisekundach.")),
                    HelpItem::step(
                        pick("**Plug-in** – pick an instrument from the list in an instrument row.",
                             "**Wtyczka** – w wierszu instrumentu wybierz instrument z listy.")),
                    HelpItem::step(pick(
                        "**MIDI input** – *All inputs*, *Computer keyboard* or a specific device.",
                        "**Wejście MIDI** – *Wszystkie wejścia*, *Klawiatura komputera* albo "
                        "konkretne urządzenie.")),
                    HelpItem::step(pick("**MIDI channel** – *Omni* (all) or channel 1–16.",
                                        "**Kanał MIDI** – *Omni* (wszystkie) albo kanał 1–16.")),
                    HelpItem::step(pick("Click **Start** or press **Space**.",
                                        "Kliknij **Uruchom** albo naciśnij **Spacja**.")),
                    HelpItem::step(
                        pick("The sliders button at the end of the row opens the plug-in window.",
                             "Przycisk z suwakami na końcu wiersza otwiera okno wtyczki.")),
                }));
    // Bullets rather than steps, since these controls can be used in any order. In amplitude the
    // slider's range runs from a hundredth at −40 dB to about four times at +12 dB, with 0 dB
    // leaving the sound unchanged. The minus sign, the dashes and the × are not ASCII, so the
    // source has to stay in UTF-8 and a search for "-40" with a hyphen finds nothing.
    doc.sections.push_back(section(
        pick("In each row", "W każdym wierszu"),
        {
            HelpItem::bullet(pick("**Level** – slider from −40 to +12 dB with a meter; "
                                  "double-click the value to reset to 0 dB.",
                                  "**Poziom** – suwak od −40 do +12 dB z miernikiem; dwuklik na "
                                  "wartości przywraca 0 dB.")),
            HelpItem::bullet(pick("**M** – mutes the instrument.", "**M** – wycisza instrument.")),
            HelpItem::bullet(pick(
                "**H** (hold) – notes keep sounding after you release the keys; turning H off "
                "silences them. Leave a chord on one instrument and keep playing another.",
                "**H** (hold) – zagrane nuty brzmią dalej po puszczeniu klawiszy; wyłączenie H je "
                "wycisza. Można zostawić akord na jednym instrumencie i grać dalej na innym.")),
            HelpItem::bullet(pick("The dot next to it blinks when the instrument receives notes.",
                                  "Kropka obok miga, gdy instrument dostaje nuty.")),
            HelpItem::bullet(pick(
                "**×** at the end of the row clears the slot right away (unloads the plug-in).",
                "**×** na końcu wiersza od razu zwalnia slot (wyłącza wtyczkę).")),
        }));
    // Three steps stand between an opening note on what the slot does and a closing one on
    // latency. The settings named in bold are the ones captioned in extTexts, but they are
    // separate literals here, so renaming a caption there means changing this text too. Leaving
    // the MIDI output empty corresponds to the "none (audio only)" entry of that list.
    doc.sections.push_back(section(
        pick("EXT IN – external instrument", "EXT IN – instrument zewnętrzny"),
        {
            HelpItem::note(
                pick("Pick **EXT IN** from the plug-in list. Instead of a plug-in the slot plays "
                     "an audio input and can send its notes out over MIDI – e.g. to an iPad whose "
                     "sound comes back through your audio interface.",
                     "Na liście wtyczek wybierz **EXT IN**. Slot zamiast wtyczki gra dźwięk z "
                     "wejścia audio, a nuty może wysyłać na zewnątrz przez MIDI – np. do iPada, z "
                     "którego dźwięk wraca interfejsem audio.")),
            HelpItem::step(pick("The sliders button opens the settings: **audio input**, "
                                "**channels** (mono or a stereo pair) and **MIDI output**.",
                                "Przycisk z suwakami otwiera ustawienia: **wejście audio**, "
                                "**kanały** (mono albo para stereo) i **wyjście MIDI**.")),
            HelpItem::step(pick("The MIDI input and channel in the row work as with a plug-in – "
                                "they decide which notes go to the device. Hold works too.",
                                "Wejście MIDI i kanał w wierszu działają jak przy wtyczce – "
                                "decydują, które nuty pójdą do urządzenia. Hold też działa.")),
            HelpItem::step(
                pick("Level, M and the meter apply to the sound coming back from the input.",
                     "Poziom, M i miernik dotyczą dźwięku wracającego z wejścia.")),
            HelpItem::note(pick("Lowest latency: input and output on the same audio interface and "
                                "a small buffer. Leave the MIDI output empty to simply monitor an "
                                "input (e.g. a synth you play directly).",
                                "Najniższe opóźnienie: wejście i wyjście na tym samym interfejsie "
                                "audio i mały bufor. Wyjście MIDI można zostawić puste, żeby po "
                                "prostu słuchać wejścia (np. syntezatora granego bezpośrednio).")),
        }));
    // The bullets go through the ways to route notes: by device, by channel, and with both the
    // same. The last one describes layering: two rows set to the same keyboard and channel 1 both
    // sound, while rows on channels 1 and 2 take turns as the keyboard changes channel.
    doc.sections.push_back(section(
        pick("Several keyboards, several instruments", "Kilka klawiatur, kilka instrumentów"),
        {
            HelpItem::bullet(pick("Assign a different MIDI device to each instrument – e.g. four "
                                  "keyboards playing four different instruments.",
                                  "Każdemu instrumentowi przypisz inne urządzenie MIDI – np. "
                                  "cztery klawiatury sterują czterema różnymi instrumentami.")),
            HelpItem::bullet(pick("Or one keyboard and different MIDI channels – switch "
                                  "instruments by changing the channel on the keyboard.",
                                  "Albo jedna klawiatura i różne kanały MIDI – przełączasz "
                                  "instrumenty zmianą kanału na klawiaturze.")),
            HelpItem::bullet(pick("Two instruments on the same input and channel play together – "
                                  "that's how you layer sounds (e.g. piano + strings).",
                                  "Dwa instrumenty na tym samym wejściu i kanale grają razem – tak "
                                  "powstają warstwy (np. fortepian + smyczki).")),
        }));
    // The steps follow the order of use, SYNC, tempo, Play, and the bullets after them hold the
    // exceptions. In 4/4 a bar lasts 6 s at 40 BPM, 2 s at 120 and 0.8 s at 300. The last bullet
    // follows from the file holding a single tempo: a note played 4 s in sits at beat 8 of a 120
    // BPM file and still sounds at 4 s, even if the transport had slowed to 90 BPM, where 4 s are
    // only 6 beats. The time stays right, the bar grid does not.
    doc.sections.push_back(section(
        pick("Tempo and transport", "Tempo i transport"),
        {
            HelpItem::note(pick("For plug-ins with phrases, an arpeggiator or a sequencer that "
                                "follow the host's tempo. The time signature is always 4/4.",
                                "Dla wtyczek z frazami, arpeggiatorem albo sekwencerem, które "
                                "dopasowują się do tempa programu. Metrum to zawsze 4/4.")),
            HelpItem::step(
                pick("Turn on **SYNC** – plug-ins now receive the tempo and Play/Stop. SYNC is off "
                     "at first. Switching briefly interrupts the sound; your plug-in sounds are "
                     "kept. The switch is locked while recording.",
                     "Włącz **SYNC** – od tej chwili wtyczki dostają tempo i Play/Stop. Na "
                     "początku SYNC jest wyłączony. Przełączenie na chwilę przerywa dźwięk, a "
                     "brzmienia zostają. Podczas nagrywania przełącznik jest zablokowany.")),
            HelpItem::step(pick("Set the **Tempo** (40–300 BPM) with the arrows, or click the "
                                "field, type a number and press **Enter**. **Esc** restores the "
                                "previous value. Plug-ins receive the tempo even without Play.",
                                "Ustaw **Tempo** (40–300 BPM) strzałkami albo kliknij pole, wpisz "
                                "liczbę i naciśnij **Enter**. **Esc** przywraca poprzednią "
                                "wartość. Wtyczki dostają tempo także bez Play.")),
            HelpItem::step(
                pick("**Play** starts from the beginning of bar 1, **Stop** freezes the position. "
                     "The bar and beat are shown next to it. This is not the same as **Start**, "
                     "which turns the sound on.",
                     "**Play** zaczyna od początku 1. taktu, **Stop** zatrzymuje pozycję. Obok "
                     "widać takt i miarę. To nie to samo co **Uruchom**, które włącza dźwięk.")),
            HelpItem::bullet(
                pick("With SYNC on, some plug-ins only play after **Play**. In some you also need "
                     "to turn on host sync (often *Sync* or *Host*). If an arpeggiator should run "
                     "on its own as before, turn SYNC off.",
                     "Przy włączonym SYNC część wtyczek gra dopiero po **Play**. W niektórych "
                     "trzeba też włączyć synchronizację z hostem (często *Sync* albo *Host*). "
                     "Jeśli arpeggiator ma grać sam, jak wcześniej, wyłącz SYNC.")),
            HelpItem::bullet(pick(
                "Stopping the host or changing the audio output also stops the transport. The app "
                "remembers the tempo and SYNC; they are not part of saved sounds or setups.",
                "Zatrzymanie hosta albo zmiana wyjścia audio zatrzymuje też transport. Program "
                "pamięta tempo i SYNC; nie są częścią zapisanych brzmień ani zestawów.")),
            HelpItem::bullet(pick(
                "**Recordings** – with SYNC on, the MIDI file stores the tempo from the start of "
                "the recording (without SYNC – 120 BPM). Changing the tempo later doesn't shift "
                "the notes against the audio, but the bar grid in a DAW no longer fits. **Record** "
                "and **Play** work independently, so a recording may not begin exactly on a bar.",
                "**Nagrania** – przy włączonym SYNC plik MIDI zapisuje tempo z początku nagrania "
                "(bez SYNC – 120 BPM). Późniejsza zmiana tempa nie przesuwa nut względem dźwięku, "
                "ale siatka taktów w DAW przestaje pasować. **Nagraj** i **Play** działają "
                "niezależnie, więc początek nagrania nie musi trafić w początek taktu.")),
        }));
    // The size quoted is for 48 kHz: 48000 samples of 4 bytes on 2 channels for 60 seconds make
    // 23.04 million bytes. With eight separate tracks and the mix that is nine files, about 207 MB
    // a minute. The file and folder names differ between the languages, Mix.wav against Suma.wav,
    // so both wordings have to agree with the names the recorder gives its files.
    doc.sections.push_back(section(
        pick("Recording – a sketchbook", "Nagrywanie – szkicownik"),
        {
            HelpItem::note(
                pick("This isn't a DAW – it's a way not to lose an improvisation. You record what "
                     "you hear and edit it later in any app, or leave it as it is.",
                     "To nie jest DAW – to sposób, żeby nie zgubić improwizacji. Nagrywasz to, co "
                     "słychać, i obrabiasz później w dowolnym programie albo zostawiasz tak, jak "
                     "jest.")),
            HelpItem::step(pick(
                "While the host is running, click **Record** (or **Ctrl+R**). Click again to stop.",
                "Gdy host działa, kliknij **Nagraj** (albo **Ctrl+R**). Drugie kliknięcie kończy "
                "nagranie.")),
            HelpItem::bullet(pick(
                "Each recording goes to its own folder *Session date time* (by default "
                "*Music/Tessiro*): **Mix.wav** – everything in stereo, and with *Separate track "
                "for each instrument* on, also **1 – name.wav**, **2 – …** for each instrument.",
                "Każde nagranie trafia do osobnego folderu *Sesja data godzina* (domyślnie "
                "*Muzyka/Tessiro*): **Suma.wav** – całość stereo, a przy włączonej opcji *Osobny "
                "ślad każdego instrumentu* także **1 – nazwa.wav**, **2 – …** dla każdego "
                "instrumentu.")),
            HelpItem::bullet(
                pick("Plus **1 – name.mid** – the notes played on each instrument. In a DAW you "
                     "can fix them or play them with another sound.",
                     "Do tego **1 – nazwa.mid** – nuty zagrane na każdym instrumencie. W DAW "
                     "możesz je poprawić albo zagrać innym brzmieniem.")),
            HelpItem::bullet(
                pick("All files start at the same moment and have the same length – place them at "
                     "the start of the timeline in a DAW and they line up to the sample.",
                     "Wszystkie pliki zaczynają się w tej samej chwili i mają tę samą długość – w "
                     "DAW ustaw je na początku osi czasu, a zgrają się co do próbki.")),
            HelpItem::bullet(
                pick("Tracks are recorded with each row's level and mute. The master volume "
                     "doesn't affect the recording – it's only the listening level.",
                     "Ślady zapisują się z poziomem i wyciszeniem z wiersza instrumentu. Głośność "
                     "ogólna nie wpływa na nagranie – to tylko poziom odsłuchu.")),
            HelpItem::bullet(
                pick("Format: 32-bit float WAV, uncompressed – it won't clip in the file even when "
                     "the mix is loud. About 23 MB per minute for each stereo file.",
                     "Format: WAV 32-bit float, bez kompresji – nie przesteruje się w pliku, nawet "
                     "gdy suma jest głośna. Około 23 MB na minutę na każdy plik stereo.")),
            HelpItem::bullet(pick("The **⋯** menu next to the button: separate tracks, folder "
                                  "choice and *Show in file manager*.",
                                  "Menu **⋯** obok przycisku: osobne ślady, wybór folderu i *Pokaż "
                                  "w menedżerze plików*.")),
            HelpItem::bullet(pick(
                "Stopping the host or changing the audio output ends the recording and saves the "
                "files.",
                "Zatrzymanie hosta albo zmiana wyjścia audio kończy nagranie i zapisuje pliki.")),
        }));
    // The curly quotes around button names are ordinary characters to the compiler and do not end
    // the literal, whereas straight ones would need a backslash. Polish opens its quotes with the
    // low form, so the two wordings differ here on purpose. The bold words should match the
    // captions of the buttons they refer to.
    doc.sections.push_back(section(
        pick("Setups", "Zestawy"),
        {
            HelpItem::bullet(pick(
                "10 slots for complete setups: plug-ins, sounds, inputs, channels and levels.",
                "10 miejsc na komplety ustawień: wtyczki, brzmienia, wejścia, kanały i poziomy.")),
            HelpItem::bullet(
                pick("**Click** a setup to load it. If the same plug-in is already running in a "
                     "row, only its sound changes – instantly.",
                     "**Kliknięcie** zestawu wczytuje go. Jeśli w danym miejscu gra już ta sama "
                     "wtyczka, zmienia się tylko brzmienie – natychmiast.")),
            HelpItem::bullet(pick("**Save** – select a slot and click “Save to…”. There are also "
                                  "**Rename** and **Delete**.",
                                  "**Zapisz** – zaznacz miejsce i kliknij „Zapisz w…”. Są też "
                                  "**Zmień nazwę** i **Usuń**.")),
            HelpItem::bullet(pick(
                "A **•** next to the name means you've changed something since loading the setup.",
                "Kropka **•** przy nazwie oznacza, że coś zmieniłeś od wczytania zestawu.")),
        }));
    // A note explains where the notes go, and the keys item then carries the table from keyTable()
    // as rows instead of prose. Since positions count and not letters, the table names keys as a
    // US keyboard labels them: the one listed as A carries a Q on a French layout.
    doc.sections.push_back(
        section(pick("Playing from the computer keyboard", "Granie z klawiatury komputera"),
                {
                    HelpItem::note(pick(
                        "Turn on the *Computer keyboard* switch. Notes go to instruments whose "
                        "input is *Computer keyboard* or *All inputs* and whose channel matches "
                        "the keyboard channel (or Omni). Key positions matter, not letters – it "
                        "works the same with any keyboard layout.",
                        "Włącz przełącznik *Klawiatura komputera*. Nuty trafiają do instrumentów, "
                        "które mają wejście *Klawiatura komputera* lub *Wszystkie wejścia* i kanał "
                        "zgodny z kanałem klawiatury (albo Omni). Liczy się położenie klawiszy, "
                        "nie litery – działa tak samo przy każdym układzie klawiatury.")),
                    HelpItem::keys(keyTable()),
                }));
    // Collects unrelated facts, so the order of the bullets carries no meaning. DSP and CPU
    // measure different things: a buffer of 256 samples at 48 kHz lasts 5.3 ms, so 2.7 ms of
    // computing is about 50% DSP, while the same work may be a small share of a processor with
    // many cores. Keep the two apart when editing the text.
    doc.sections.push_back(section(
        pick("Good to know", "Dobrze wiedzieć"),
        {
            HelpItem::bullet(pick(
                "**Load meters** (at the top, while the host is running): **DSP** – how much of "
                "each buffer's time it takes to compute the sound (at 100% you will hear clicks – "
                "increase the buffer or switch off an instrument); **CPU** – how much of the whole "
                "computer's processor power the app uses; **RAM** – how much memory it uses, "
                "plug-ins included; **Dropouts** – how many times the sound wasn't computed in "
                "time. The dropout counter resets on every start and when you click it. Plug-ins "
                "running in a separate process are not included in CPU and RAM.",
                "**Wskaźniki obciążenia** (na górze, gdy host działa): **DSP** – ile czasu jednego "
                "bufora zajmuje policzenie dźwięku (przy 100% pojawiają się trzaski – zwiększ "
                "bufor albo wyłącz któryś instrument); **CPU** – ile mocy procesora całego "
                "komputera zużywa program; **RAM** – ile pamięci zajmuje razem z wtyczkami; "
                "**Przerwy** – ile razy dźwięk nie zdążył się policzyć na czas. Licznik przerw "
                "zeruje się przy każdym uruchomieniu i po kliknięciu. Wtyczki działające w osobnym "
                "procesie nie wliczają się do CPU i RAM.")),
            HelpItem::bullet(
                pick("The app remembers your settings and plug-in sounds between launches.",
                     "Program pamięta ustawienia i brzmienia wtyczek między uruchomieniami.")),
            HelpItem::bullet(pick("Plug-ins that cannot run inside the app are automatically run "
                                  "in a separate process.",
                                  "Wtyczki, które nie mogą działać w programie, uruchamia "
                                  "automatycznie w osobnym procesie.")),
            HelpItem::bullet(pick("The plug-in window is sized exactly to its interface.",
                                  "Okno wtyczki ma dokładnie rozmiar jej interfejsu.")),
            HelpItem::bullet(pick("When you switch to another app, notes held on the computer "
                                  "keyboard are released – nothing gets stuck.",
                                  "Gdy przełączysz się do innego programu, nuty trzymane na "
                                  "klawiaturze komputera są puszczane – nic nie „zawiśnie”.")),
        }));
    // Returned by value, so the caller owns the document and may keep or change it; nothing here
    // holds on to it.
    return doc;
}

} // namespace tessiro
