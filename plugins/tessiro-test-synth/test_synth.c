// Tessiro's Test Synth: sixteen voices of sine, square or saw, with a short attack ramp and an
// exponential release, so that notes start and stop without clicks. Mono signal on both
// outputs. Nothing here allocates or locks once instantiated. Its "burn" control keeps run()
// busy for a share of each cycle's duration, so that load tests get a known load. It follows
// the host's transport as far as telling it: the tempo, beat and speed of the time:Position
// objects it receives, and the value of its tempo port, come back on output control ports, as
// does the nominal block length the host offered (at instantiation or through the options
// interface since).

#define _POSIX_C_SOURCE 200809L

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <math.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

// Renders each cycle in two passes over the same event sequence. The first takes in transport
// positions and reports them on the output ports; the second plays MIDI, rendering the audio
// between events so that each takes effect on its own frame. Notes live in a fixed pool of voices
// that move from attack through hold and release back to idle, and handle_midi() changes only
// their state while render_voices() makes the sound. The level, bend, pedal and transport carry
// over from one cycle to the next until activate() resets them.
#define SYNTH_URI "urn:tessiro:test-synth"
#define VOICE_COUNT 16
#define ATTACK_SECONDS 0.005
#define VOICE_GAIN 0.2f
// The release ends at -80 dB, where cutting to zero cannot be heard.
#define SILENT 1e-4f
#define TWO_PI 6.283185307179586

// The order has to match the port numbers in the plug-in's Turtle description.
enum {
    PORT_MIDI,
    PORT_LEFT,
    PORT_RIGHT,
    PORT_LEVEL,
    PORT_TUNING,
    PORT_WAVEFORM,
    PORT_RELEASE,
    PORT_BURN,
    PORT_HOST_TEMPO,
    PORT_SEEN_TEMPO,
    PORT_SEEN_BEAT,
    PORT_SEEN_SPEED,
    PORT_SEEN_POSITIONS,
    PORT_SEEN_TEMPO_PORT,
    PORT_SEEN_NOMINAL,
    PORT_STUCK
};
enum { WAVE_SINE, WAVE_SQUARE, WAVE_SAW };
// Only idle voices are silent and free. A voice whose key is up but which the pedal holds stays in
// attack or hold, with its sustained flag set.
typedef enum { STAGE_IDLE, STAGE_ATTACK, STAGE_HOLD, STAGE_RELEASE } Stage;

typedef struct {
    Stage stage;
    uint8_t note;
    bool sustained; // key up while the pedal is down
    float velocity;
    // Runs from 0 to 1: rises by a fixed step in the attack and shrinks by a factor in the
    // release.
    float envelope;
    double phase; // 0..1
    // The note counter's value when the note began; the smallest one marks the oldest voice.
    uint32_t started;
} Voice;

typedef struct {
    // The MIDI, audio, level, tuning, waveform and release ports are read or written without a
    // check, so they have to be connected before run(). The burn, stuck, tempo and seen ports may
    // stay NULL.
    const LV2_Atom_Sequence* midi;
    float* left;
    float* right;
    const float* level;
    const float* tuning;
    const float* waveform;
    const float* release;
    const float* burn;
    const float* stuck; // above 0.5: note-offs, the pedal and channel mode messages are ignored
    const float* hostTempo;
    float* seenTempo;
    float* seenBeat;
    float* seenSpeed;
    float* seenPositions;
    float* seenTempoPort;
    float* seenNominal;

    LV2_URID midiEvent;
    LV2_URID atomObject, atomBlank, atomFloat, atomDouble, atomLong, atomInt;
    LV2_URID timePosition, timeBeat, timeBpm, timeSpeed;
    // The transport as the last time:Position told it, at the first frame of the next run.
    double beat, bpm, speed;
    uint32_t positions;
    LV2_URID nominalBlockLength;
    int32_t nominal; // 0 until the host offers one
    double rate;
    float attackStep;
    float levelSmoothing;
    float smoothedLevel;
    bool levelStarted;
    bool pedal;
    float bendSemitones;
    uint32_t noteCounter;
    Voice voices[VOICE_COUNT];
} Synth;

// The list ends at an option with key zero, and a NULL list counts as empty. An option of another
// type or size is passed over and leaves the last known length in place.
static void take_options(Synth* synth, const LV2_Options_Option* options) {
    for (const LV2_Options_Option* o = options; o && o->key; ++o) {
        if (o->key == synth->nominalBlockLength && o->type == synth->atomInt &&
            o->size == sizeof(int32_t) && o->value) {
            synth->nominal = *(const int32_t*)o->value;
        }
    }
}

static LV2_Handle instantiate(const LV2_Descriptor* descriptor, double rate, const char* bundle,
                              const LV2_Feature* const* features) {
    (void)descriptor;
    (void)bundle;
    const LV2_URID_Map* map = NULL;
    const LV2_Options_Option* options = NULL;
    for (int i = 0; features && features[i]; ++i) {
        if (!strcmp(features[i]->URI, LV2_URID__map)) map = features[i]->data;
        if (!strcmp(features[i]->URI, LV2_OPTIONS__options)) options = features[i]->data;
    }
    // A rate of zero or less would spoil the divisions by the rate below and in rendering.
    if (!map || rate <= 0) return NULL;

    Synth* synth = calloc(1, sizeof(Synth));
    if (!synth) return NULL;
    synth->midiEvent = map->map(map->handle, LV2_MIDI__MidiEvent);
    synth->atomObject = map->map(map->handle, LV2_ATOM__Object);
    synth->atomBlank = map->map(map->handle, LV2_ATOM__Blank);
    synth->atomFloat = map->map(map->handle, LV2_ATOM__Float);
    synth->atomDouble = map->map(map->handle, LV2_ATOM__Double);
    synth->atomLong = map->map(map->handle, LV2_ATOM__Long);
    synth->atomInt = map->map(map->handle, LV2_ATOM__Int);
    synth->timePosition = map->map(map->handle, LV2_TIME__Position);
    synth->timeBeat = map->map(map->handle, LV2_TIME__beat);
    synth->timeBpm = map->map(map->handle, LV2_TIME__beatsPerMinute);
    synth->timeSpeed = map->map(map->handle, LV2_TIME__speed);
    synth->nominalBlockLength = map->map(map->handle, LV2_BUF_SIZE__nominalBlockLength);
    // Has to follow the mapping above, because it compares keys and types with the mapped numbers.
    take_options(synth, options);
    synth->rate = rate;
    // The envelope's gain per frame: at 48000 Hz the attack lasts 240 frames, so each adds 1/240.
    synth->attackStep = (float)(1.0 / (ATTACK_SECONDS * rate));
    // The share of the remaining gap to close in each frame, for a time constant of 10 ms. At
    // 48000 Hz that is about 0.0021, and after 480 frames some 63% of a level change is done.
    synth->levelSmoothing = (float)(1.0 - exp(-1.0 / (0.01 * rate)));
    return synth;
}

static void connect_port(LV2_Handle instance, uint32_t port, void* data) {
    Synth* synth = instance;
    switch (port) {
    case PORT_MIDI:
        synth->midi = data;
        break;
    case PORT_LEFT:
        synth->left = data;
        break;
    case PORT_RIGHT:
        synth->right = data;
        break;
    case PORT_LEVEL:
        synth->level = data;
        break;
    case PORT_TUNING:
        synth->tuning = data;
        break;
    case PORT_WAVEFORM:
        synth->waveform = data;
        break;
    case PORT_RELEASE:
        synth->release = data;
        break;
    case PORT_BURN:
        synth->burn = data;
        break;
    case PORT_HOST_TEMPO:
        synth->hostTempo = data;
        break;
    case PORT_SEEN_TEMPO:
        synth->seenTempo = data;
        break;
    case PORT_SEEN_BEAT:
        synth->seenBeat = data;
        break;
    case PORT_SEEN_SPEED:
        synth->seenSpeed = data;
        break;
    case PORT_SEEN_POSITIONS:
        synth->seenPositions = data;
        break;
    case PORT_SEEN_TEMPO_PORT:
        synth->seenTempoPort = data;
        break;
    case PORT_SEEN_NOMINAL:
        synth->seenNominal = data;
        break;
    case PORT_STUCK:
        synth->stuck = data;
        break;
    default:
        break;
    }
}

// Resets what playing has built up, but keeps the rate, the mapped numbers and the nominal block
// length, which belong to the instance. Clearing levelStarted makes the next run() take the level
// over without a glide.
static void activate(LV2_Handle instance) {
    Synth* synth = instance;
    memset(synth->voices, 0, sizeof synth->voices);
    synth->levelStarted = false;
    synth->pedal = false;
    synth->bendSemitones = 0;
    synth->beat = 0;
    synth->bpm = 0;
    synth->speed = 0;
    synth->positions = 0;
}

// Accepts the four numeric atom types, since a host may send a beat or tempo as any of them. On
// false the output is untouched, and the caller keeps its earlier value.
static bool number(const Synth* synth, const LV2_Atom* atom, double* out) {
    if (!atom) return false;
    if (atom->type == synth->atomFloat) {
        *out = ((const LV2_Atom_Float*)atom)->body;
    } else if (atom->type == synth->atomDouble) {
        *out = ((const LV2_Atom_Double*)atom)->body;
    } else if (atom->type == synth->atomLong) {
        *out = (double)((const LV2_Atom_Long*)atom)->body;
    } else if (atom->type == synth->atomInt) {
        *out = ((const LV2_Atom_Int*)atom)->body;
    } else {
        return false;
    }
    return true;
}

// Takes a time:Position given at frame `at` over as the transport at the run's first frame.
static void take_position(Synth* synth, const LV2_Atom_Object* object, uint32_t at) {
    const LV2_Atom* beat = NULL;
    const LV2_Atom* bpm = NULL;
    const LV2_Atom* speed = NULL;
    // Properties missing from the object leave their pointers NULL, which number() turns down.
    lv2_atom_object_get(object, synth->timeBeat, &beat, synth->timeBpm, &bpm, synth->timeSpeed,
                        &speed, 0);
    double value;
    // Tempo and speed come before the beat, because carrying the beat back to the first frame
    // needs the new values.
    if (number(synth, bpm, &value)) synth->bpm = value;
    if (number(synth, speed, &value)) synth->speed = value;
    if (number(synth, beat, &value)) {
        // At 48000 Hz, 120 bpm and speed 1, beat 4 told at frame 24000 becomes beat 3 at frame 0,
        // as half a second holds one beat.
        synth->beat = value - at * synth->speed * synth->bpm / 60.0 / synth->rate;
    }
    ++synth->positions;
}

// Always finds a voice, in order of preference: one already sounding this key, even in its
// release, then an idle one, then one to take over. Reusing the same key's voice keeps repeated
// strikes from filling the pool.
static Voice* voice_for(Synth* synth, uint8_t note) {
    Voice* chosen = NULL;
    for (int i = 0; i < VOICE_COUNT; ++i) {
        Voice* v = &synth->voices[i];
        if (v->stage != STAGE_IDLE && v->note == note) return v; // the same key again
    }
    for (int i = 0; i < VOICE_COUNT; ++i) {
        if (synth->voices[i].stage == STAGE_IDLE) return &synth->voices[i];
    }
    // All busy: take the quietest releasing voice, else the oldest one.
    for (int i = 0; i < VOICE_COUNT; ++i) {
        Voice* v = &synth->voices[i];
        if (v->stage == STAGE_RELEASE && (!chosen || v->envelope < chosen->envelope)) chosen = v;
    }
    if (chosen) return chosen;
    // No voice is releasing, so the one with the lowest start count goes, even if its key is still
    // held.
    chosen = &synth->voices[0];
    for (int i = 1; i < VOICE_COUNT; ++i) {
        if (synth->voices[i].started < chosen->started) chosen = &synth->voices[i];
    }
    return chosen;
}

static void note_on(Synth* synth, uint8_t note, uint8_t velocity) {
    Voice* v = voice_for(synth, note);
    // Only a silent voice may start from zero; doing so to a sounding one would click.
    if (v->stage == STAGE_IDLE) {
        v->phase = 0;
        v->envelope = 0;
    }
    // A taken-over voice ramps up from where it is and keeps its phase: no jump.
    v->stage = STAGE_ATTACK;
    v->note = note;
    v->sustained = false;
    v->velocity = velocity / 127.0f;
    v->started = ++synth->noteCounter;
}

// With the pedal down it only marks the voice, and release_all() ends it when the pedal comes up.
// Voices already in release are left to finish.
static void note_off(Synth* synth, uint8_t note) {
    for (int i = 0; i < VOICE_COUNT; ++i) {
        Voice* v = &synth->voices[i];
        if (v->note != note || v->stage == STAGE_IDLE || v->stage == STAGE_RELEASE) continue;
        if (synth->pedal) {
            v->sustained = true;
        } else {
            v->stage = STAGE_RELEASE;
        }
    }
}

// With sustainedOnly set it ends the voices whose keys are already up and spares those still held.
// Without it every sounding voice goes into release, whatever the pedal does.
static void release_all(Synth* synth, bool sustainedOnly) {
    for (int i = 0; i < VOICE_COUNT; ++i) {
        Voice* v = &synth->voices[i];
        if (v->stage == STAGE_IDLE || v->stage == STAGE_RELEASE) continue;
        if (!sustainedOnly || v->sustained) v->stage = STAGE_RELEASE;
    }
}

static void handle_midi(Synth* synth, const uint8_t* msg, uint32_t size) {
    if (size < 1) return;
    // Dropping the low four bits makes all channels play the same voices.
    const uint8_t status = msg[0] & 0xF0;
    // Stuck: like a plug-in that misses every way of ending its notes, only new notes count.
    const bool stuck = synth->stuck && *synth->stuck > 0.5f;
    // This also drops pitch bends and a note-on with velocity 0, which is a note-off in disguise.
    if (stuck && !(status == LV2_MIDI_MSG_NOTE_ON && size >= 3 && msg[2] > 0)) return;
    if (status == LV2_MIDI_MSG_NOTE_ON && size >= 3) {
        if (msg[2] == 0) {
            note_off(synth, msg[1] & 0x7F);
        } else {
            note_on(synth, msg[1] & 0x7F, msg[2] & 0x7F);
        }
    } else if (status == LV2_MIDI_MSG_NOTE_OFF && size >= 3) {
        note_off(synth, msg[1] & 0x7F);
    } else if (status == LV2_MIDI_MSG_CONTROLLER && size >= 3) {
        switch (msg[1]) {
        case LV2_MIDI_CTL_SUSTAIN:
            // Values from 64 up count as pedal down. Coming up releases only the notes whose keys
            // have gone up meanwhile.
            synth->pedal = msg[2] >= 64;
            if (!synth->pedal) release_all(synth, true);
            break;
        // Cuts the voices off without a release, unlike All Notes Off below.
        case LV2_MIDI_CTL_ALL_SOUNDS_OFF:
            for (int i = 0; i < VOICE_COUNT; ++i)
                synth->voices[i].stage = STAGE_IDLE;
            break;
        case LV2_MIDI_CTL_ALL_NOTES_OFF:
            release_all(synth, false);
            break;
        default:
            break;
        }
    } else if (status == LV2_MIDI_MSG_BENDER && size >= 3) {
        // Joins two 7-bit halves, low one first: the bytes 0 and 64 give 8192, the centre, and so
        // no bend. Both at zero give -2 semitones.
        const int value = (msg[1] & 0x7F) | ((msg[2] & 0x7F) << 7);
        synth->bendSemitones = 2.0f * (float)(value - 8192) / 8192.0f;
    }
}

// Rounds off the jump of a naive square or saw so that high notes do not alias harshly.
static float poly_blep(double t, double dt) {
    // Just after the wrap the correction climbs from -1 to 0 over one step dt; just before it, the
    // branch below climbs from 0 to 1. In between there is nothing to correct.
    if (t < dt) {
        t /= dt;
        return (float)(t + t - t * t - 1.0);
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return (float)(t * t + t + t + 1.0);
    }
    return 0.0f;
}

static float oscillator(int waveform, double phase, double dt) {
    switch (waveform) {
    case WAVE_SQUARE: {
        float value = phase < 0.5 ? 1.0f : -1.0f;
        // The falling edge lies half a cycle after the rising one. Shifting the phase brings it to
        // the wrap point, where the same correction fits with its sign turned.
        double shifted = phase + 0.5;
        if (shifted >= 1.0) shifted -= 1.0;
        return value + poly_blep(phase, dt) - poly_blep(shifted, dt);
    }
    case WAVE_SAW:
        // At phase 0 the bare saw is -1 and the correction -1, which leaves 0, the middle of the
        // jump.
        return (float)(2.0 * phase - 1.0) - poly_blep(phase, dt);
    default:
        return (float)sin(TWO_PI * phase);
    }
}

// Renders the frames from `from` up to but not including `to`, with tuning, bend, waveform and
// release read once for the whole stretch. The left output serves as the mixing buffer and is
// copied to the right at the end.
static void render_voices(Synth* synth, uint32_t from, uint32_t to) {
    const int waveform = (int)lrintf(*synth->waveform);
    // At least 10 ms, which also keeps a setting of zero from dividing by zero.
    const double releaseSeconds = *synth->release > 0.01f ? *synth->release : 0.01;
    // Multiplying by this each frame takes a full envelope down to SILENT in the release time. For
    // 0.5 s at 48000 Hz it is the 24000th root of 0.0001, about 0.99962.
    const float releaseFactor = (float)exp(log(SILENT) / (releaseSeconds * synth->rate));
    // In semitones; the tuning port counts in hundredths of one.
    const double detune = synth->bendSemitones + *synth->tuning / 100.0;

    for (uint32_t i = from; i < to; ++i) {
        // Cleared first because the voices add to it, and it has to be silent when none sounds.
        synth->left[i] = 0.0f;
    }
    for (int n = 0; n < VOICE_COUNT; ++n) {
        Voice* v = &synth->voices[n];
        if (v->stage == STAGE_IDLE) continue;
        // Note 69 without detuning gives 440 Hz, and note 81, twelve semitones up, gives 880 Hz.
        const double frequency = 440.0 * pow(2.0, (v->note - 69 + detune) / 12.0);
        const double dt = frequency / synth->rate;
        const float gain = VOICE_GAIN * v->velocity;
        // Stops early once the release has run out, since an idle voice has nothing more to add.
        for (uint32_t i = from; i < to && v->stage != STAGE_IDLE; ++i) {
            if (v->stage == STAGE_ATTACK) {
                v->envelope += synth->attackStep;
                if (v->envelope >= 1.0f) {
                    v->envelope = 1.0f;
                    v->stage = STAGE_HOLD;
                }
            } else if (v->stage == STAGE_RELEASE) {
                v->envelope *= releaseFactor;
                if (v->envelope < SILENT) {
                    v->envelope = 0.0f;
                    v->stage = STAGE_IDLE;
                }
            }
            synth->left[i] += gain * v->envelope * oscillator(waveform, v->phase, dt);
            v->phase += dt;
            if (v->phase >= 1.0) v->phase -= 1.0;
        }
    }
    // Runs even when no voice sounds, so that the level goes on gliding during silence.
    for (uint32_t i = from; i < to; ++i) {
        const float gap = *synth->level - synth->smoothedLevel;
        // Snapping the last step keeps the glide out of denormal numbers.
        synth->smoothedLevel =
            fabsf(gap) < 1e-6f ? *synth->level : synth->smoothedLevel + gap * synth->levelSmoothing;
        synth->left[i] *= synth->smoothedLevel;
        synth->right[i] = synth->left[i];
    }
}

static double monotonic_seconds(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

// Spins rather than sleeps: the time has to count as work on the audio thread.
static void burn(const Synth* synth, uint32_t frames) {
    // A share of 0.5 with 256 frames at 48000 Hz spins for about 2.7 ms, half the time the cycle's
    // audio lasts.
    const float share = synth->burn ? *synth->burn : 0.0f;
    // Written as a negated comparison so that a NaN also means no burning.
    if (!(share > 0.0f)) return;
    const double until = monotonic_seconds() + share * frames / synth->rate;
    while (monotonic_seconds() < until) {
    }
}

static void run(LV2_Handle instance, uint32_t frames) {
    Synth* synth = instance;
    burn(synth, frames);
    // Without this the first cycle would fade in from zero.
    if (!synth->levelStarted) {
        synth->smoothedLevel = *synth->level;
        synth->levelStarted = true;
    }
    LV2_ATOM_SEQUENCE_FOREACH(synth->midi, event) {
        const LV2_Atom_Object* object = (const LV2_Atom_Object*)&event->body;
        // The event's type is checked first, because only an object has an otype to read. Blank is
        // the older type for the same layout.
        if ((event->body.type == synth->atomObject || event->body.type == synth->atomBlank) &&
            object->body.otype == synth->timePosition) {
            take_position(synth, object, event->time.frames < 0 ? 0 : (uint32_t)event->time.frames);
        }
    }
    if (synth->seenTempo) *synth->seenTempo = (float)synth->bpm;
    if (synth->seenBeat) *synth->seenBeat = (float)synth->beat;
    if (synth->seenSpeed) *synth->seenSpeed = (float)synth->speed;
    if (synth->seenPositions) *synth->seenPositions = (float)synth->positions;
    if (synth->seenTempoPort && synth->hostTempo) *synth->seenTempoPort = *synth->hostTempo;
    if (synth->seenNominal) *synth->seenNominal = (float)synth->nominal;
    // Moves the beat on only after it was reported, ready for the next cycle's first frame: 256
    // frames at 120 bpm and 48000 Hz add about 0.0107. A position from the host then overrides it.
    synth->beat += frames * synth->speed * synth->bpm / 60.0 / synth->rate;

    uint32_t done = 0;
    LV2_ATOM_SEQUENCE_FOREACH(synth->midi, event) {
        if (event->body.type != synth->midiEvent) continue;
        uint32_t at = event->time.frames < 0 ? 0 : (uint32_t)event->time.frames;
        // An event past the end takes effect at the end, so rendering stays within the output
        // buffers.
        if (at > frames) at = frames;
        // An event at or before the frame already reached adds no audio, so done never moves back.
        if (at > done) {
            render_voices(synth, done, at);
            done = at;
        }
        handle_midi(synth, (const uint8_t*)LV2_ATOM_BODY_CONST(&event->body), event->body.size);
    }
    if (done < frames) render_voices(synth, done, frames);
}

static void cleanup(LV2_Handle instance) {
    free(instance);
}

static uint32_t options_get(LV2_Handle instance, LV2_Options_Option* options) {
    (void)instance;
    (void)options;
    return LV2_OPTIONS_ERR_UNKNOWN;
}

// The new length shows on the nominal output port from the next run().
static uint32_t options_set(LV2_Handle instance, const LV2_Options_Option* options) {
    take_options(instance, options);
    return LV2_OPTIONS_SUCCESS;
}

// Hands out the options functions, the one extension here, and answers NULL to other URIs.
static const void* extension_data(const char* uri) {
    static const LV2_Options_Interface options = {options_get, options_set};
    return strcmp(uri, LV2_OPTIONS__interface) ? NULL : &options;
}

static const LV2_Descriptor descriptor = {
    SYNTH_URI, instantiate, connect_port, activate, run, NULL, cleanup, extension_data,
};

// A host counts up from 0 until it gets NULL, so this offers one plug-in.
LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    return index == 0 ? &descriptor : NULL;
}
