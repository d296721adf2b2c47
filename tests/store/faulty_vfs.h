/*
 * Wraps SQLite's current default VFS so a test can make exactly one disk step, counted from
 * construction, either end the process or fail with an I/O error. The constructor stores the plan
 * in one function-local static State, registers a copy of the wrapped VFS as the new default, and
 * the destructor restores the wrapped one. Every callback reaches the real VFS through that
 * static, so two live instances would share and overwrite one plan. Opening, deleting, writing,
 * truncating and syncing go through step(), which counts; reads, locks, shared memory and the rest
 * pass straight through uncounted.
 */
#pragma once

#include <sqlite3.h>

#include <cstdlib>

namespace quillet::testing {

// The default file system of SQLite with one fault planted at the Nth step that touches the disk
// (opening, writing, syncing, truncating or deleting a file, counted over all files): there the
// program either stops dead, as if killed, or the step fails with an I/O error. Installed as the
// default while it lives; one at a time.
class FaultyVfs {
 public:
  enum class Fault { Kill, IoError };
  // Exit status of a process ended by a planted kill, so a parent that forked the child can tell
  // it apart from an ordinary success or failure.
  static constexpr int kKilledExitCode = 77;

  FaultyVfs(int fault_at, Fault fault) {
    state().fault_at = fault_at;
    state().fault = fault;
    state().steps = 0;
    // Taken before this VFS is registered, so it is the previous default and the target that every
    // forwarded call reaches.
    real_ = sqlite3_vfs_find(nullptr);
    state().real = real_;
    vfs_ = sqlite3_vfs{};
    vfs_.iVersion = 2;
    // Each file object SQLite allocates for this VFS holds a File header followed directly by the
    // wrapped VFS's own file object; open() points File::real just past the header.
    vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
    vfs_.mxPathname = real_->mxPathname;
    vfs_.zName = "quillet-faulty";
    vfs_.xOpen = &open;
    vfs_.xDelete = &remove;
    // Calls that never touch a file's bytes are forwarded unchanged and are not counted as steps.
    vfs_.xAccess = [](sqlite3_vfs*, const char* name, int flags, int* out) {
      return state().real->xAccess(state().real, name, flags, out);
    };
    vfs_.xFullPathname = [](sqlite3_vfs*, const char* name, int size, char* out) {
      return state().real->xFullPathname(state().real, name, size, out);
    };
    vfs_.xRandomness = [](sqlite3_vfs*, int size, char* out) {
      return state().real->xRandomness(state().real, size, out);
    };
    vfs_.xSleep = [](sqlite3_vfs*, int micros) {
      return state().real->xSleep(state().real, micros);
    };
    vfs_.xCurrentTime = [](sqlite3_vfs*, double* out) {
      return state().real->xCurrentTime(state().real, out);
    };
    vfs_.xGetLastError = [](sqlite3_vfs*, int size, char* out) {
      return state().real->xGetLastError(state().real, size, out);
    };
    vfs_.xCurrentTimeInt64 = [](sqlite3_vfs*, sqlite3_int64* out) {
      return state().real->xCurrentTimeInt64(state().real, out);
    };
    // The 1 makes this the default VFS, so any connection opened without naming a VFS goes through
    // it.
    sqlite3_vfs_register(&vfs_, 1);
  }
  ~FaultyVfs() {
    sqlite3_vfs_unregister(&vfs_);
    // Registering the saved VFS again with 1 makes it the default once more; unregistering alone
    // would leave SQLite to choose some other default.
    sqlite3_vfs_register(real_, 1);
  }
  FaultyVfs(const FaultyVfs&) = delete;
  FaultyVfs& operator=(const FaultyVfs&) = delete;

  // Whether the planted fault was reached (only ever true for I/O errors: a kill ends the
  // program).
  static bool fired() { return state().steps >= state().fault_at; }

 private:
  struct State {
    sqlite3_vfs* real = nullptr;
    int fault_at = 0;
    int steps = 0;
    Fault fault = Fault::Kill;
  };
  // A function-local static so that the capture-less lambdas, which cannot reach an instance, all
  // share one plan.
  static State& state() {
    static State s;
    return s;
  }
  // True when this step is the faulty one and it is to fail; a kill does not return.
  static bool step() {
    // Steps count from 1: with fault_at 3 the first two steps run normally and the third is the
    // faulty one. Every later step passes, because the count equals fault_at only once; with
    // fault_at 0 no step ever matches.
    if (++state().steps != state().fault_at) return false;
    // std::_Exit skips destructors, atexit handlers and stream flushing, so none of the program's
    // normal exit work happens.
    if (state().fault == Fault::Kill) std::_Exit(kKilledExitCode);
    return true;
  }

  // base must come first so that a sqlite3_file* handed out by SQLite can be cast to File*.
  struct File {
    sqlite3_file base;
    sqlite3_file* real;
  };
  static sqlite3_file* real(sqlite3_file* file) { return reinterpret_cast<File*>(file)->real; }

  static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags,
                  int* out_flags) {
    auto* wrapper = reinterpret_cast<File*>(file);
    // Clearing pMethods first tells SQLite, on any early return, that there is nothing to close.
    wrapper->base.pMethods = nullptr;
    wrapper->real = reinterpret_cast<sqlite3_file*>(wrapper + 1);
    const int rc = state().real->xOpen(state().real, name, wrapper->real, flags, out_flags);
    // The wrapped open produced no file, so no step is counted and its result is returned as is.
    if (wrapper->real->pMethods == nullptr) return rc;
    wrapper->base.pMethods = &methods();
    // A step is counted only for an open that succeeded. The faulty open closes the real file
    // again and clears pMethods so that SQLite does not call xClose on the wrapper.
    if (rc == SQLITE_OK && step()) {
      wrapper->real->pMethods->xClose(wrapper->real);
      wrapper->base.pMethods = nullptr;
      return SQLITE_CANTOPEN;
    }
    return rc;
  }
  static int remove(sqlite3_vfs*, const char* name, int sync_dir) {
    // A fault here comes before the real delete, so the file stays on disk.
    if (step()) return SQLITE_IOERR_DELETE;
    return state().real->xDelete(state().real, name, sync_dir);
  }

  static const sqlite3_io_methods& methods() {
    // Version 3 of the method table, so the memory-mapped fetch calls are forwarded as well as the
    // shared-memory ones.
    static const sqlite3_io_methods m = {
        3,
        [](sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); },
        [](sqlite3_file* f, void* buf, int n, sqlite3_int64 at) {
          return real(f)->pMethods->xRead(real(f), buf, n, at);
        },
        [](sqlite3_file* f, const void* buf, int n, sqlite3_int64 at) {
          // The fault comes before the real write, so none of that write's bytes reach the file.
          if (step()) return SQLITE_IOERR_WRITE;
          return real(f)->pMethods->xWrite(real(f), buf, n, at);
        },
        [](sqlite3_file* f, sqlite3_int64 size) {
          if (step()) return SQLITE_IOERR_TRUNCATE;
          return real(f)->pMethods->xTruncate(real(f), size);
        },
        [](sqlite3_file* f, int flags) {
          if (step()) return SQLITE_IOERR_FSYNC;
          return real(f)->pMethods->xSync(real(f), flags);
        },
        [](sqlite3_file* f, sqlite3_int64* size) {
          return real(f)->pMethods->xFileSize(real(f), size);
        },
        [](sqlite3_file* f, int lock) { return real(f)->pMethods->xLock(real(f), lock); },
        [](sqlite3_file* f, int lock) { return real(f)->pMethods->xUnlock(real(f), lock); },
        [](sqlite3_file* f, int* out) {
          return real(f)->pMethods->xCheckReservedLock(real(f), out);
        },
        [](sqlite3_file* f, int op, void* arg) {
          return real(f)->pMethods->xFileControl(real(f), op, arg);
        },
        [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); },
        [](sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); },
        [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
          return real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
        },
        [](sqlite3_file* f, int offset, int n, int flags) {
          return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
        },
        [](sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); },
        [](sqlite3_file* f, int remove) { return real(f)->pMethods->xShmUnmap(real(f), remove); },
        [](sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
          return real(f)->pMethods->xFetch(real(f), at, n, out);
        },
        [](sqlite3_file* f, sqlite3_int64 at, void* p) {
          return real(f)->pMethods->xUnfetch(real(f), at, p);
        },
    };
    return m;
  }

  sqlite3_vfs* real_;
  sqlite3_vfs vfs_;
};

}  // namespace quillet::testing
