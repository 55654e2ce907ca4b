// Tessiro's Test Sampler: plays one WAV file, given through its "Sample" file parameter, at the
// pitch of the key (the file's own pitch on middle C), one note at a time. The file comes in
// as a patch:Set message on the control input and is read by the host's worker; the plug-in
// answers every patch:Set and patch:Get with a patch:Set of the file it now plays, and keeps
// the file in its state. Reads 16-bit PCM and 32-bit float WAV files, the first channel.

#define _POSIX_C_SOURCE 200809L

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/core/lv2_util.h>
#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <math.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Keeps one loaded sample and one playing position, with file reading and freeing kept out of
// run(). A patch:Set seen in run() becomes a WORK_LOAD request; work() loads the file and answers
// with a pointer; work_response() swaps it in and sends the old sample back as WORK_FREE.
// Restoring the state skips that round trip and replaces the sample directly. Both ways raise the
// tellSample flag, and the next run() writes the path then in use to the notify port.
#define SAMPLER_URI "urn:tessiro:test-sampler"
#define SAMPLE_PARAMETER SAMPLER_URI "#sample"
#define ROOT_NOTE 60
// Reading stops at this size. A longer file whose data chunk runs past the cut does not load,
// because the chunk walk rejects a body that is not wholly in the buffer.
#define LARGEST_FILE (64 * 1024 * 1024)
#define GAIN 0.5f

// These indices have to agree with the port numbers in the plug-in's Turtle description.
enum { PORT_CONTROL, PORT_NOTIFY, PORT_LEFT, PORT_RIGHT };

// Owned as one unit: frames and path are separate allocations that freeSample() releases with the
// struct. Nothing changes a sample once loadSample() has filled it, so handing over the pointer is
// enough.
typedef struct {
    float* frames;
    uint32_t count;
    double rate;
    char* path;
} Sample;

// What run() hands the worker, and what the worker answers.
typedef enum { WORK_LOAD, WORK_FREE } WorkKind;
// Passing this message passes ownership of the sample. The kind comes first here as it does in a
// load request, which lets work() read it before it knows which layout follows.
typedef struct {
    WorkKind kind;
    Sample* sample; // WORK_FREE: the one to free; answer: the one loaded, NULL when it failed
} WorkMessage;

typedef struct {
    LV2_URID_Map* map;
    LV2_Worker_Schedule* schedule;
    LV2_Atom_Forge forge;
    const LV2_Atom_Sequence* control;
    LV2_Atom_Sequence* notify;
    float* left;
    float* right;

    LV2_URID midiEvent, atomPath, atomUrid, atomObject, patchSet, patchGet, patchProperty,
        patchValue, sampleParameter;

    double rate;
    // NULL until a file has loaded. Only work_response() and restore() replace it, and cleanup()
    // frees the last one.
    Sample* sample;
    // Lowered by run() once it has answered, so several requests within one cycle share a single
    // reply.
    bool tellSample;
    bool playing;
    uint8_t note;
    // Counted in sample frames with a fraction; step is how far it moves for each output frame.
    double position;
    double step;
} Sampler;

// Starts at the highest byte and shifts it up: the bytes 34 12 give 0x12 first, then 0x1234. More
// than four bytes would not fit the result.
static uint32_t readLe(const uint8_t* p, int bytes) {
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | p[i];
    return value;
}

static void freeSample(Sample* sample) {
    if (!sample) return;
    free(sample->frames);
    free(sample->path);
    free(sample);
}

// Not real-time: runs in the worker or while the state is restored.
static Sample* loadSample(const char* path) {
    FILE* file = fopen(path, "rb");
    if (!file) return NULL;
    // A failed allocation leaves size at zero, so the header check below turns it away before it
    // touches the buffer.
    uint8_t* bytes = malloc(LARGEST_FILE);
    size_t size = bytes ? fread(bytes, 1, LARGEST_FILE, file) : 0;
    fclose(file);
    Sample* sample = NULL;
    if (size < 12 || memcmp(bytes, "RIFF", 4) != 0 || memcmp(bytes + 8, "WAVE", 4) != 0) {
        free(bytes);
        return NULL;
    }
    uint32_t format = 0, channels = 0, rate = 0, bits = 0;
    const uint8_t* data = NULL;
    uint32_t dataBytes = 0;
    // Walks the chunks in whatever order they come; each has an eight-byte header whose second
    // half is the body's length. Unknown chunks are stepped over.
    for (size_t at = 12; at + 8 <= size;) {
        const uint32_t length = readLe(bytes + at + 4, 4);
        const uint8_t* body = bytes + at + 8;
        // Compared by subtraction because adding length to the offset could wrap where size_t has
        // 32 bits. The loop condition keeps the right-hand side from going below zero.
        if (length > size - at - 8) break;
        if (memcmp(bytes + at, "fmt ", 4) == 0 && length >= 16) {
            format = readLe(body, 2);
            channels = readLe(body + 2, 2);
            rate = readLe(body + 4, 4);
            bits = readLe(body + 14, 2);
            // The tag 0xFFFE says that the real format stands further on, in the two bytes at
            // offset 24, hence the minimum of 26.
            if (format == 0xFFFE && length >= 26) format = readLe(body + 24, 2);
        } else if (memcmp(bytes + at, "data", 4) == 0) {
            data = body;
            dataBytes = length;
        }
        // Bodies are padded to an even length: a 5-byte body in the chunk at offset 12 puts the
        // next header at 12 + 8 + 5 + 1 = 26.
        at += 8 + length + (length & 1);
    }
    const bool pcm16 = format == 1 && bits == 16;
    const bool float32 = format == 3 && bits == 32;
    if (data && channels > 0 && rate > 0 && (pcm16 || float32)) {
        const uint32_t frameBytes = channels * bits / 8;
        // An incomplete last frame is dropped: 1003 bytes of 16-bit stereo make 1003 / 4 = 250
        // frames.
        const uint32_t count = dataBytes / frameBytes;
        sample = calloc(1, sizeof(Sample));
        if (sample) {
            // An empty data chunk still gets room for one float, since malloc(0) may return NULL
            // and would then pass for a failed allocation.
            sample->frames = malloc((count ? count : 1) * sizeof(float));
            sample->path = strdup(path);
            sample->count = count;
            sample->rate = rate;
        }
        if (sample && (!sample->frames || !sample->path)) {
            freeSample(sample);
            sample = NULL;
        }
        for (uint32_t i = 0; sample && i < count; ++i) {
            const uint8_t* p = data + (size_t)i * frameBytes;
            if (pcm16) {
                // The cast to int16_t brings back the sign: the bytes 00 C0 read as 49152, turn
                // into -16384 and give -0.5.
                sample->frames[i] = (float)(int16_t)readLe(p, 2) / 32768.0f;
            } else {
                // Put together from bytes and then copied bit for bit, so the data's alignment in
                // the file does not matter.
                uint32_t word = readLe(p, 4);
                memcpy(&sample->frames[i], &word, sizeof(float));
            }
        }
    }
    free(bytes);
    return sample;
}

static LV2_Handle instantiate(const LV2_Descriptor* descriptor, double rate, const char* bundle,
                              const LV2_Feature* const* features) {
    (void)descriptor;
    (void)bundle;
    // Zeroed memory is the starting state: no sample, nothing playing, nothing to tell.
    Sampler* self = calloc(1, sizeof(Sampler));
    if (!self) return NULL;
    // Both features are required. The query returns the URI of one the host lacks, or NULL when it
    // found them both.
    const char* missing = lv2_features_query(features, LV2_URID__map, &self->map, true,
                                             LV2_WORKER__schedule, &self->schedule, true, NULL);
    if (missing) {
        free(self);
        return NULL;
    }
    LV2_URID_Map* map = self->map;
    // The URIs are mapped once here, so that run() has only integers to compare.
    self->midiEvent = map->map(map->handle, LV2_MIDI__MidiEvent);
    self->atomPath = map->map(map->handle, LV2_ATOM__Path);
    self->atomUrid = map->map(map->handle, LV2_ATOM__URID);
    self->atomObject = map->map(map->handle, LV2_ATOM__Object);
    self->patchSet = map->map(map->handle, LV2_PATCH__Set);
    self->patchGet = map->map(map->handle, LV2_PATCH__Get);
    self->patchProperty = map->map(map->handle, LV2_PATCH__property);
    self->patchValue = map->map(map->handle, LV2_PATCH__value);
    self->sampleParameter = map->map(map->handle, SAMPLE_PARAMETER);
    lv2_atom_forge_init(&self->forge, map);
    self->rate = rate;
    return self;
}

static void connect_port(LV2_Handle instance, uint32_t port, void* data) {
    Sampler* self = instance;
    switch (port) {
    case PORT_CONTROL:
        self->control = data;
        break;
    case PORT_NOTIFY:
        self->notify = data;
        break;
    case PORT_LEFT:
        self->left = data;
        break;
    case PORT_RIGHT:
        self->right = data;
        break;
    }
}

// Restarts from the first frame, cutting off any note still sounding. The step joins the ratio of
// the two rates to the pitch: a 44100 Hz file in a 48000 Hz host on note 72 moves 0.91875 * 2 =
// 1.8375 frames at a time.
static void noteOn(Sampler* self, uint8_t note) {
    self->note = note;
    self->playing = true;
    self->position = 0;
    self->step =
        self->sample ? self->sample->rate / self->rate * pow(2.0, (note - ROOT_NOTE) / 12.0) : 0;
}

// Runs inside run(), so it never opens the file itself. A patch:Get only raises the flag, a
// patch:Set for another property is ignored, and one that names a path is copied into a message
// for the worker.
static void onMessage(Sampler* self, const LV2_Atom_Object* object) {
    if (object->body.otype == self->patchGet) {
        self->tellSample = true;
        return;
    }
    if (object->body.otype != self->patchSet) return;
    const LV2_Atom* property = NULL;
    const LV2_Atom* value = NULL;
    lv2_atom_object_get(object, self->patchProperty, &property, self->patchValue, &value, 0);
    if (!property || property->type != self->atomUrid ||
        ((const LV2_Atom_URID*)property)->body != self->sampleParameter) {
        return;
    }
    if (!value || value->type != self->atomPath || value->size == 0) {
        self->tellSample = true; // not a file: it keeps the one it has, and says so
        return;
    }
    // The path goes to the worker as it came: kind first, then the text.
    uint8_t message[sizeof(WorkKind) + 4096];
    // Leaves room for the terminator: a path of 5000 bytes is cut to 4095, and the zero then lands
    // on the buffer's last byte.
    const uint32_t length = value->size < 4096 ? value->size : 4095;
    const WorkKind kind = WORK_LOAD;
    memcpy(message, &kind, sizeof kind);
    memcpy(message + sizeof kind, LV2_ATOM_BODY_CONST(value), length);
    // Ends the text whether or not the atom brought a terminator of its own.
    message[sizeof kind + length] = 0;
    self->schedule->schedule_work(self->schedule->handle, sizeof kind + length + 1, message);
}

// Appends one event at frame 0 to the sequence that run() has open on the forge, so it can be
// called only between the sequence head and its pop. Without a sample the path told is empty.
static void tellSample(Sampler* self) {
    const char* path = self->sample ? self->sample->path : "";
    LV2_Atom_Forge_Frame frame;
    lv2_atom_forge_frame_time(&self->forge, 0);
    lv2_atom_forge_object(&self->forge, &frame, 0, self->patchSet);
    lv2_atom_forge_key(&self->forge, self->patchProperty);
    lv2_atom_forge_urid(&self->forge, self->sampleParameter);
    lv2_atom_forge_key(&self->forge, self->patchValue);
    lv2_atom_forge_path(&self->forge, path, (uint32_t)strlen(path));
    lv2_atom_forge_pop(&self->forge, &frame);
}

static void render(Sampler* self, uint32_t from, uint32_t to) {
    const Sample* sample = self->sample;
    for (uint32_t i = from; i < to; ++i) {
        float value = 0.0f;
        if (self->playing && sample) {
            const uint32_t at = (uint32_t)self->position;
            // Interpolation needs the frame after this one too, so playing ends on reaching the
            // last frame. A sample of one frame or none stops at once and gives silence.
            if (at + 1 >= sample->count) {
                self->playing = false;
            } else {
                // At position 10.25 the output takes three quarters of frame 10 and one quarter of
                // frame 11.
                const float share = (float)(self->position - at);
                value =
                    GAIN * (sample->frames[at] * (1.0f - share) + sample->frames[at + 1] * share);
                self->position += self->step;
            }
        }
        self->left[i] = value;
        self->right[i] = value;
    }
}

static void run(LV2_Handle instance, uint32_t frames) {
    Sampler* self = instance;
    // On entry the host keeps the port's capacity in the atom's size. It has to be read before the
    // sequence head is written over it.
    const uint32_t capacity = self->notify->atom.size;
    lv2_atom_forge_set_buffer(&self->forge, (uint8_t*)self->notify, capacity);
    LV2_Atom_Forge_Frame notifyFrame;
    lv2_atom_forge_sequence_head(&self->forge, &notifyFrame, 0);

    uint32_t done = 0;
    LV2_ATOM_SEQUENCE_FOREACH(self->control, event) {
        uint32_t at = (uint32_t)event->time.frames;
        if (at > frames) at = frames;
        // Renders up to the event before acting on it, so that a note starts on its own frame.
        // Events at the same frame add no audio between them.
        if (at > done) {
            render(self, done, at);
            done = at;
        }
        if (event->body.type == self->midiEvent && event->body.size >= 3) {
            const uint8_t* midi = (const uint8_t*)(event + 1);
            const uint8_t status = midi[0] & 0xF0;
            if (status == LV2_MIDI_MSG_NOTE_ON && midi[2] > 0) {
                noteOn(self, midi[1]);
            } else if ((status == LV2_MIDI_MSG_NOTE_OFF || status == LV2_MIDI_MSG_NOTE_ON) &&
                       midi[1] == self->note) {
                // Only the key struck last can end the sound: with 60 held and 64 struck after it,
                // letting go of 60 changes nothing.
                self->playing = false;
            }
        } else if (event->body.type == self->atomObject) {
            onMessage(self, (const LV2_Atom_Object*)&event->body);
        }
    }
    render(self, done, frames);
    // Comes after the event loop, so a patch:Get is answered in the cycle that brought it.
    if (self->tellSample) {
        tellSample(self);
        self->tellSample = false;
    }
    lv2_atom_forge_pop(&self->forge, &notifyFrame);
}

static void cleanup(LV2_Handle instance) {
    Sampler* self = instance;
    freeSample(self->sample);
    free(self);
}

// Leaves the instance alone, since run() may be using it at the same time. A load is answered even
// when it failed, with a NULL sample, so that the plug-in can still report which file it has.
static LV2_Worker_Status work(LV2_Handle instance, LV2_Worker_Respond_Function respond,
                              LV2_Worker_Respond_Handle handle, uint32_t size, const void* data) {
    (void)instance;
    WorkKind kind;
    if (size < sizeof kind) return LV2_WORKER_ERR_UNKNOWN;
    memcpy(&kind, data, sizeof kind);
    if (kind == WORK_FREE) {
        WorkMessage message;
        if (size != sizeof message) return LV2_WORKER_ERR_UNKNOWN;
        memcpy(&message, data, sizeof message);
        freeSample(message.sample);
        return LV2_WORKER_SUCCESS;
    }
    const char* path = (const char*)data + sizeof kind;
    WorkMessage answer = {WORK_LOAD, loadSample(path)};
    respond(handle, sizeof answer, &answer);
    return LV2_WORKER_SUCCESS;
}

// The host calls this in the audio context, where freeing memory is out of place, so the replaced
// sample goes back to the worker. A failed load keeps the old sample and its sound.
static LV2_Worker_Status work_response(LV2_Handle instance, uint32_t size, const void* data) {
    Sampler* self = instance;
    WorkMessage answer;
    if (size != sizeof answer) return LV2_WORKER_ERR_UNKNOWN;
    memcpy(&answer, data, sizeof answer);
    if (answer.sample) {
        WorkMessage release = {WORK_FREE, self->sample};
        self->sample = answer.sample;
        // The position and step belong to the old sample, so the note cannot carry on in the new
        // one.
        self->playing = false;
        if (release.sample) {
            self->schedule->schedule_work(self->schedule->handle, sizeof release, &release);
        }
    }
    self->tellSample = true;
    return LV2_WORKER_SUCCESS;
}

// With no sample it stores nothing and still succeeds. Otherwise the path goes through the host's
// mapping, if offered, so that the state need not hold an absolute path.
static LV2_State_Status save(LV2_Handle instance, LV2_State_Store_Function store,
                             LV2_State_Handle handle, uint32_t flags,
                             const LV2_Feature* const* features) {
    (void)flags;
    Sampler* self = instance;
    if (!self->sample) return LV2_STATE_SUCCESS;
    LV2_State_Map_Path* mapPath = lv2_features_data(features, LV2_STATE__mapPath);
    char* stored = mapPath ? mapPath->abstract_path(mapPath->handle, self->sample->path)
                           : strdup(self->sample->path);
    if (!stored) return LV2_STATE_ERR_UNKNOWN;
    // The stored size includes the terminator, which restore() insists on.
    store(handle, self->sampleParameter, stored, strlen(stored) + 1, self->atomPath,
          LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
    LV2_State_Free_Path* freePath = lv2_features_data(features, LV2_STATE__freePath);
    if (freePath) {
        freePath->free_path(freePath->handle, stored);
    } else {
        free(stored);
    }
    return LV2_STATE_SUCCESS;
}

// Loads the file on the calling thread, without the worker. When the state holds no usable path or
// the file does not load, the instance ends up without a sample rather than with its former one.
static LV2_State_Status restore(LV2_Handle instance, LV2_State_Retrieve_Function retrieve,
                                LV2_State_Handle handle, uint32_t flags,
                                const LV2_Feature* const* features) {
    (void)flags;
    Sampler* self = instance;
    size_t size = 0;
    uint32_t type = 0, valueFlags = 0;
    const char* stored = retrieve(handle, self->sampleParameter, &size, &type, &valueFlags);
    Sample* loaded = NULL;
    if (stored && type == self->atomPath && size > 0 && stored[size - 1] == 0) {
        LV2_State_Map_Path* mapPath = lv2_features_data(features, LV2_STATE__mapPath);
        char* path = mapPath ? mapPath->absolute_path(mapPath->handle, stored) : strdup(stored);
        if (path) loaded = loadSample(path);
        LV2_State_Free_Path* freePath = lv2_features_data(features, LV2_STATE__freePath);
        if (freePath && mapPath) {
            freePath->free_path(freePath->handle, path);
        } else {
            free(path);
        }
    }
    // Restoring never overlaps run(): the old sample can go at once.
    freeSample(self->sample);
    self->sample = loaded;
    self->playing = false;
    self->tellSample = true;
    return LV2_STATE_SUCCESS;
}

// The host finds the worker and state functions only through here; both tables are static because
// it keeps using the pointers.
static const void* extension_data(const char* uri) {
    static const LV2_Worker_Interface worker = {work, work_response, NULL};
    static const LV2_State_Interface state = {save, restore};
    if (!strcmp(uri, LV2_WORKER__interface)) return &worker;
    if (!strcmp(uri, LV2_STATE__interface)) return &state;
    return NULL;
}

static const LV2_Descriptor descriptor = {
    SAMPLER_URI, instantiate, connect_port, NULL, run, NULL, cleanup, extension_data,
};

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    return index == 0 ? &descriptor : NULL;
}
