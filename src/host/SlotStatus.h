/*
 * Describes a slot's stage as a value; the factory functions give a text to failed alone. Equality
 * compares the text too, so two failures with different messages count as different.
 */
#pragma once

#include <string>

namespace tessiro {

struct SlotStatus {
    enum class Kind { empty, idle, loading, running, failed };

    Kind kind = Kind::empty;
    std::string text; // failed only: shown to the user

    static SlotStatus empty() { return {Kind::empty, {}}; }
    static SlotStatus idle() { return {Kind::idle, {}}; }
    static SlotStatus loading() { return {Kind::loading, {}}; }
    static SlotStatus running() { return {Kind::running, {}}; }
    static SlotStatus failed(std::string text) { return {Kind::failed, std::move(text)}; }

    bool operator==(const SlotStatus&) const = default;
};

} // namespace tessiro
