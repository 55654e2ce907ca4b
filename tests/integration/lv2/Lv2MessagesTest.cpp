/*
 * Drives the queue of atom messages between editor and plug-in without a plug-in: the tests play
 * its part by clearing the input and writing to the output themselves. Towards the plug-in, send
 * queues a message and deliver moves what fits into the input sequence. On the way back, collect
 * reads the output sequence and take hands out one message at a time.
 */
#include "backends/lv2/Lv2Messages.h"
#include "backends/lv2/Lv2Patch.h"
#include "backends/lv2/UridMap.h"

#include <gtest/gtest.h>

#include <lv2/atom/util.h>

#include <vector>

using namespace tessiro;

namespace {

struct Ports {
    UridMap& urids = UridMap::shared();
    LV2_URID sequenceType = urids.map(LV2_ATOM__Sequence);
    LV2_URID chunkType = urids.map(LV2_ATOM__Chunk);
    AtomSequence input{1024, sequenceType, chunkType};
    AtomSequence output{1024, sequenceType, chunkType};
    Lv2Messages messages;
    // Ports 4 and 7 are arbitrary but different, so a message that names the wrong port is
    // noticed.
    Ports() {
        messages.setInput(4, input);
        messages.addOutput(7, output, sequenceType);
    }
    int inputEvents() const {
        int count = 0;
        LV2_ATOM_SEQUENCE_FOREACH(input.sequence(), event) {
            EXPECT_EQ(event->time.frames, 0);
            ++count;
        }
        return count;
    }
};

} // namespace

TEST(Lv2Messages, editorMessagesWaitForTheNextCycleAndWhatDoesNotFitWaitsLonger) {
    Ports ports;
    lv2Patch::Buffer set;
    ASSERT_TRUE(lv2Patch::forgeSetPath(set, "urn:x#file", std::string(300, 'p')));
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(ports.messages.send(set.atom()));
    std::vector<int> perCycle;
    // The limit of ten cycles ends the loop if deliver stops moving messages.
    for (int total = 0; total < 5 && perCycle.size() < 10; total += perCycle.back()) {
        // Each cycle starts with an empty input; otherwise the last cycle's events would fill it
        // and be counted again.
        ports.input.clear();
        ports.messages.deliver();
        perCycle.push_back(ports.inputEvents());
    }
    EXPECT_EQ(perCycle, (std::vector<int>{2, 2, 1})) << "a 1 KiB input holds two at a time";

    // The eight extra bytes are the atom's header, which its size field leaves out. The whole
    // message is therefore eight bytes over the limit, although its body alone would fit.
    std::vector<std::uint8_t> huge(Lv2Messages::maxAtomBytes + 8, 0);
    auto* atom = reinterpret_cast<LV2_Atom*>(huge.data());
    atom->size = Lv2Messages::maxAtomBytes;
    atom->type = ports.urids.map(LV2_ATOM__Chunk);
    EXPECT_FALSE(ports.messages.send(*atom)) << "larger than a message";
    int sent = 0;
    while (ports.messages.send(set.atom()))
        ++sent;
    EXPECT_GE(sent, 32) << "a full queue refuses instead of growing";
}

TEST(Lv2Messages, whatThePluginWritesComesOutWithItsPortAndFrameAndAnUntouchedOutputGivesNothing) {
    Ports ports;
    ports.output.prepareForOutput();
    ports.messages.collect();
    Lv2Messages::Message message;
    EXPECT_FALSE(ports.messages.take(message)) << "the plug-in wrote no sequence";

    ports.output.clear();
    lv2Patch::Buffer set;
    ASSERT_TRUE(lv2Patch::forgeSetPath(set, "urn:x#file", "/a.wav"));
    // Plays the plug-in's part: the body starts right after the atom's header, hence the address
    // plus one.
    ports.output.insert(17, set.atom().type, &set.atom() + 1, set.atom().size);
    ports.messages.collect();
    ASSERT_TRUE(ports.messages.take(message));
    EXPECT_EQ(message.port, 7u);
    EXPECT_EQ(message.frame, 17u);
    auto read = lv2Patch::readSetPath(message.atom());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->path, "/a.wav");
    EXPECT_FALSE(ports.messages.take(message));
}
