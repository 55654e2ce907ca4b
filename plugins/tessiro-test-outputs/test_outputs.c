// Tessiro's multi-output test instruments: each audio output holds its own constant level,
// a power of two over 64, so that which outputs reach a side can be read off the sum. One
// declares a main output group that is not its first two outputs; the other declares none and
// mixes pairs, mono channels and loose outputs.

#include <lv2/core/lv2.h>

#include <stdint.h>
#include <stdlib.h>

#define MAIN_GROUP_URI "urn:tessiro:test-main-group"
#define MULTI_OUT_URI "urn:tessiro:test-multi-out"
#define MAX_OUTPUTS 8

typedef struct {
    uint32_t outputs;
    float* out[MAX_OUTPUTS];
} Outputs;

static LV2_Handle make(uint32_t outputs) {
    Outputs* self = calloc(1, sizeof(Outputs));
    if (self) self->outputs = outputs;
    return self;
}

static LV2_Handle instantiate_main_group(const LV2_Descriptor* descriptor, double rate,
                                         const char* bundle, const LV2_Feature* const* features) {
    (void)descriptor;
    (void)rate;
    (void)bundle;
    (void)features;
    return make(4);
}

static LV2_Handle instantiate_multi_out(const LV2_Descriptor* descriptor, double rate,
                                        const char* bundle, const LV2_Feature* const* features) {
    (void)descriptor;
    (void)rate;
    (void)bundle;
    (void)features;
    return make(6);
}

// Port 0 is the MIDI input; the audio outputs follow.
static void connect_port(LV2_Handle instance, uint32_t port, void* data) {
    Outputs* self = instance;
    if (port >= 1 && port - 1 < MAX_OUTPUTS) self->out[port - 1] = data;
}

static void run(LV2_Handle instance, uint32_t frames) {
    Outputs* self = instance;
    for (uint32_t k = 0; k < self->outputs; ++k) {
        if (!self->out[k]) continue;
        const float level = (float)(1u << k) / 64.0f;
        for (uint32_t i = 0; i < frames; ++i)
            self->out[k][i] = level;
    }
}

static void cleanup(LV2_Handle instance) {
    free(instance);
}

static const void* extension_data(const char* uri) {
    (void)uri;
    return NULL;
}

static const LV2_Descriptor descriptors[] = {
    {MAIN_GROUP_URI, instantiate_main_group, connect_port, NULL, run, NULL, cleanup,
     extension_data},
    {MULTI_OUT_URI, instantiate_multi_out, connect_port, NULL, run, NULL, cleanup, extension_data},
};

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    return index < sizeof descriptors / sizeof descriptors[0] ? &descriptors[index] : NULL;
}
