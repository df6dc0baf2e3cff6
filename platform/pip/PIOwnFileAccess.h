#pragma once

// Marks, for the calling thread and while an instance lives, the file accesses that the program's own code
// makes, as opposed to those that content it runs on the same thread makes (the scripts of a document
// received from elsewhere). A file guard may then keep some files for the program alone. Scopes nest; hold
// one only around the accesses themselves, never around code that may run such content.
class PIOwnFileAccess {
public:
    PIOwnFileAccess();
    ~PIOwnFileAccess();
    PIOwnFileAccess(const PIOwnFileAccess&) = delete;
    PIOwnFileAccess& operator=(const PIOwnFileAccess&) = delete;

    // Whether the calling thread is inside such a scope now.
    static bool isActive();
};
