// The services of the DOS and the PC BIOS that the program uses, as one small interface.
// The program reaches its system only through the platform installed here: the Linux one in the
// real program, a simulated one in the tests.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

using Segment = uint16_t;  // names a memory block; the block starts at that paragraph
using Handle = uint16_t;   // a DOS file handle; 1 is standard output

inline constexpr Handle STDOUT_HANDLE = 1;
inline constexpr uint16_t PARAGRAPH = 16;           // bytes
inline constexpr uint16_t COMMAND_TAIL_SIZE = 128;  // bytes 80h to FFh of the PSP
inline constexpr unsigned MAX_THREADS = 256;        // threads of one computation, at most

// A worker's whole job: it touches no run variable and calls no service but its own memory.
using WorkerJob = void (*)(void* context);

class Platform {
public:
    // DOS 09h: the bytes before the first '$' go to standard output (code page 437).
    virtual void print_string(const uint8_t* message) = 0;
    // DOS 02h: one byte to standard output.
    virtual void print_char(uint8_t c) = 0;
    // DOS 30h: the major version; 0 stands for DOS 1.x.
    virtual uint8_t dos_major_version() = 0;
    // DOS 3Ch with normal attributes: creates the file, or cuts an existing one to length 0.
    // Gives false when refused.
    virtual bool create_file(const char* path, Handle& handle) = 0;
    // DOS 40h: gives the number of bytes written. A write of 0 bytes changes nothing. Anything
    // less than count means the channel failed: a partial write is completed here.
    virtual uint16_t write_handle(Handle handle, const uint8_t* bytes, uint16_t count) = 0;
    // Puts every byte written so far on its channel. Gives false when that, or any earlier
    // write to a handle or to standard output, failed.
    virtual bool flush() = 0;
    // DOS 48h: a block of at least that many paragraphs, or false when refused.
    virtual bool allocate_memory(uint16_t paragraphs, Segment& segment) = 0;
    // DOS 49h and 4Ah; their outcome is not examined by the program.
    virtual void free_memory(Segment segment) = 0;
    virtual void resize_memory(Segment segment, uint16_t paragraphs) = 0;
    // Where the block named by a segment lies.
    virtual void* segment_address(Segment segment) = 0;
    // DOS 4Ch: flushes, closes the files still open and ends the run.
    [[noreturn]] virtual void terminate(uint8_t exit_code) = 0;
    // BIOS 0040:006Ch: 18.2 ticks a second, each reading the whole 32-bit count at once.
    virtual uint32_t read_tick_counter() = 0;
    // The segment of the program segment prefix; the program's own block starts there.
    virtual Segment psp_segment() = 0;
    // The 128-byte command tail area at offset 80h of the PSP (length byte, text, CR), or
    // nullptr when the command line could not be carried by that area as typed.
    virtual uint8_t* command_tail() = 0;
    // The processor model: what PUSH SP stores for a stack position, and what the flags word
    // reads back as after it was loaded with a value (the former flags are then restored).
    virtual uint16_t push_sp(uint16_t sp) = 0;
    virtual uint16_t load_flags(uint16_t flags) = 0;

    // The threads the system gives a computation, the calling one included: as many as there
    // are processors for the process, 1 to MAX_THREADS. useful: how many it can use to advantage
    // (at least 1), which the system's own count does not exceed; a test's count may.
    virtual unsigned thread_count(unsigned useful) = 0;
    // Runs job(context) on a new thread; false when no thread could be had.
    virtual bool start_worker(WorkerJob job, void* context) = 0;
    // Waits until every worker started has ended its job.
    virtual void join_workers() = 0;
    // Working memory of one worker, outside the memory of the blocks: bytes aligned to 64, or
    // nullptr when refused. Given back with free_worker_memory.
    virtual void* worker_memory(size_t bytes) = 0;
    virtual void free_worker_memory(void* memory) = 0;

protected:
    // Nothing ends a platform through this interface, so it needs no destructor of its own in
    // the table (whose deleting form would call on the C++ library's operator delete).
    ~Platform() = default;
};

// The platform the program runs on: main installs the Linux one, a test its own.
Platform& current();
void install(Platform& p);

}  // namespace platform
