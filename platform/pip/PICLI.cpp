/*
 * Keeps the arguments after the program name and matches them against the declared options lazily,
 * on the first query after the last addArgument(); results live in each Option.
 */
#include "PICLI.h"

#include "PICout.h"

PICLI::PICLI(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        arguments << PIString::fromUTF8(argv[i]);
}

void PICLI::addArgument(const PIString& name, char shortKey, bool hasValue)
{
    Option option;
    option.name = name;
    option.shortKey = shortKey;
    option.hasValue = hasValue;
    options.push_back(option);
    // The next query parses again with this option included.
    parsed = false;
}

bool PICLI::hasArgument(const PIString& name)
{
    parse();
    const Option* option = findLong(name);
    return option && option->found;
}

PIString PICLI::argumentValue(const PIString& name)
{
    parse();
    const Option* option = findLong(name);
    return option && option->found ? option->value : PIString();
}

void PICLI::parse()
{
    if (parsed)
        return;
    parsed = true;
    // Cleared so a second parse does not keep results of the first.
    for (Option& option : options) {
        option.found = false;
        option.value.clear();
    }
    const int count = int(arguments.size());
    for (int i = 0; i < count; ++i) {
        const PIString& argument = arguments[size_t(i)];
        Option* option = nullptr;
        PIString value;
        bool valueGiven = false;
        if (argument.startsWith("--") && argument.length() > 2) {
            PIString name = argument.mid(2);
            const int equals = name.find("=");
            if (equals >= 0) {
                value = name.mid(equals + 1);
                valueGiven = true;
                name = name.left(equals);
            }
            option = findLong(name);
        } else if (argument.startsWith("-") && argument.length() == 2 && argument.at(1) < 128) {
            option = findShort(char(argument.at(1)));
        }
        if (!option) {
            piCout << "PICLI: ignored argument" << argument;
            continue;
        }
        // The next argument is taken even when it looks like an option: "-o -v" gives o the value
        // "-v". At the end of the line the value stays empty.
        if (option->hasValue && !valueGiven && i + 1 < count)
            value = arguments[size_t(++i)];
        option->found = true;
        // A value given with "=" to an option without one is dropped.
        option->value = option->hasValue ? value : PIString();
    }
}

PICLI::Option* PICLI::findLong(const PIString& name)
{
    for (Option& option : options)
        if (option.name == name)
            return &option;
    return nullptr;
}

PICLI::Option* PICLI::findShort(char key)
{
    // 0 marks no short form, so it never matches.
    if (key == 0)
        return nullptr;
    for (Option& option : options)
        if (option.shortKey == key)
            return &option;
    return nullptr;
}
