// Tessiro's misbehaving test instruments. Both are one sine voice at the last note played,
// scaled by the level control. The crasher writes through a null pointer in run() on note 61
// and spins for ever on note 62. Both load only in a process named tessiro-bridge: the crasher
// so that it can never take a whole host down, the loner to stand for plug-ins that only work
// in a process of their own. The slow loader loads anywhere but takes SLOW_LOAD_MS to
// instantiate, as large samplers and synthesizers do.

#define _GNU_SOURCE
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/urid/urid.h>

#include <errno.h>
#include <math.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#define CRASHER_URI "urn:tessiro:test-crasher"
#define LONER_URI "urn:tessiro:test-loner"
#define SLOW_LOADER_URI "urn:tessiro:test-slow-loader"
#define SLOW_LOAD_MS 400
#define CRASH_NOTE 61
#define HANG_NOTE 62
#define TWO_PI 6.283185307179586

enum { PORT_MIDI, PORT_OUT, PORT_LEVEL };

typedef struct {
    const LV2_Atom_Sequence* midi;
    float* out;
    const float* level;
    LV2_URID midiEvent;
    double rate;
    double phase;
    double frequency; // 0: silent
    bool crasher;
} Voice;

static LV2_Handle instantiate(const LV2_Descriptor* descriptor, double rate, const char* bundle,
                              const LV2_Feature* const* features) {
    (void)bundle;
    const LV2_URID_Map* map = NULL;
    for (int i = 0; features && features[i]; ++i) {
        if (!strcmp(features[i]->URI, LV2_URID__map)) map = features[i]->data;
    }
    if (!map || rate <= 0) return NULL;
    bool crasher = !strcmp(descriptor->URI, CRASHER_URI);
    if (!strcmp(descriptor->URI, SLOW_LOADER_URI)) {
        const struct timespec pause = {SLOW_LOAD_MS / 1000, (SLOW_LOAD_MS % 1000) * 1000000L};
        nanosleep(&pause, NULL);
    } else if (strcmp(program_invocation_short_name, "tessiro-bridge") != 0) {
        return NULL;
    }

    Voice* voice = calloc(1, sizeof(Voice));
    if (!voice) return NULL;
    voice->midiEvent = map->map(map->handle, LV2_MIDI__MidiEvent);
    voice->rate = rate;
    voice->crasher = crasher;
    return voice;
}

static void connect_port(LV2_Handle instance, uint32_t port, void* data) {
    Voice* voice = instance;
    if (port == PORT_MIDI) voice->midi = data;
    if (port == PORT_OUT) voice->out = data;
    if (port == PORT_LEVEL) voice->level = data;
}

static void misbehave(uint8_t note) {
    if (note == CRASH_NOTE) {
        volatile int* nowhere = NULL;
        *nowhere = 1;
    }
    if (note == HANG_NOTE) {
        for (volatile unsigned spin = 0;; ++spin) {
        }
    }
}

static void render(Voice* voice, uint32_t from, uint32_t to) {
    for (uint32_t i = from; i < to; ++i) {
        voice->out[i] =
            voice->frequency > 0 ? 0.3f * *voice->level * (float)sin(TWO_PI * voice->phase) : 0.0f;
        voice->phase += voice->frequency / voice->rate;
        if (voice->phase >= 1.0) voice->phase -= 1.0;
    }
}

static void run(LV2_Handle instance, uint32_t frames) {
    Voice* voice = instance;
    uint32_t done = 0;
    LV2_ATOM_SEQUENCE_FOREACH(voice->midi, event) {
        if (event->body.type != voice->midiEvent || event->body.size < 3) continue;
        const uint8_t* msg = (const uint8_t*)LV2_ATOM_BODY_CONST(&event->body);
        uint32_t at = event->time.frames < 0 ? 0 : (uint32_t)event->time.frames;
        if (at > frames) at = frames;
        render(voice, done, at);
        done = at;
        const uint8_t status = msg[0] & 0xF0;
        if (status == LV2_MIDI_MSG_NOTE_ON && msg[2] > 0) {
            if (voice->crasher) misbehave(msg[1]);
            voice->frequency = 440.0 * pow(2.0, (msg[1] - 69) / 12.0);
        } else if (status == LV2_MIDI_MSG_NOTE_OFF || status == LV2_MIDI_MSG_NOTE_ON) {
            voice->frequency = 0;
        }
    }
    render(voice, done, frames);
}

static void cleanup(LV2_Handle instance) {
    free(instance);
}

static const void* extension_data(const char* uri) {
    (void)uri;
    return NULL;
}

static const LV2_Descriptor descriptors[] = {
    {CRASHER_URI, instantiate, connect_port, NULL, run, NULL, cleanup, extension_data},
    {LONER_URI, instantiate, connect_port, NULL, run, NULL, cleanup, extension_data},
    {SLOW_LOADER_URI, instantiate, connect_port, NULL, run, NULL, cleanup, extension_data},
};

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    return index < sizeof descriptors / sizeof descriptors[0] ? &descriptors[index] : NULL;
}
