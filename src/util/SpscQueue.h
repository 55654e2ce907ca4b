#pragma once

// readerwriterqueue publishes its slots with standalone fences, which ThreadSanitizer does not
// model. The library annotates them for Clang only; give GCC's TSan builds the same
// annotations, and keep GCC from warning about the fences it cannot instrument.
#if defined(__SANITIZE_THREAD__) && !defined(__clang__)
extern "C" void AnnotateHappensBefore(const char* file, int line, void* address);
extern "C" void AnnotateHappensAfter(const char* file, int line, void* address);
namespace moodycamel {
inline int ae_tsan_global;
}
#define AE_TSAN_ANNOTATE_RELEASE()                                                                 \
    AnnotateHappensBefore(__FILE__, __LINE__, (void*)(&::moodycamel::ae_tsan_global))
#define AE_TSAN_ANNOTATE_ACQUIRE()                                                                 \
    AnnotateHappensAfter(__FILE__, __LINE__, (void*)(&::moodycamel::ae_tsan_global))
#endif

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wtsan"
#endif
#include <readerwriterqueue/readerwriterqueue.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace tessiro {

// Single-producer/single-consumer queue to or from the render thread. Size it up front and use
// only try_enqueue/try_dequeue there: those never allocate (a full queue refuses the element).
template <class T> using SpscQueue = moodycamel::ReaderWriterQueue<T>;

} // namespace tessiro
