#pragma once

#include "PIString.h"
#include "PIStringList.h"

#include <vector>

// Command-line options: "--name", "--name=value", "--name value", "-k value" and "-k" for an option with
// the short key k. Options are declared first; the line is read at the first question after the last
// declaration. An unknown option or a stray argument writes one debug line and is ignored; of a repeated
// option the last one counts.
class PICLI {
public:
    PICLI(int argc, char** argv);

    // shortKey 0: no short form. An option with a value takes the next argument when "=" gives none.
    void addArgument(const PIString& name, char shortKey = 0, bool hasValue = false);

    bool hasArgument(const PIString& name);
    // Empty when the option is absent or was given without a value.
    PIString argumentValue(const PIString& name);

private:
    struct Option {
        PIString name;
        char shortKey = 0;
        bool hasValue = false;
        bool found = false;
        PIString value;
    };

    void parse();
    Option* findLong(const PIString& name);
    Option* findShort(char key);

    PIStringList arguments;
    std::vector<Option> options;
    bool parsed = false;
};
