#include "app/ProgramArguments.h"

#include <QByteArrayView>
#include <QString>

#include <algorithm>

namespace {

enum class Form {
    Alone,     // -reverse
    Value,     // -platform offscreen
    AnyValue,  // -style Fusion or -style=Fusion
};

struct QtOption {
    QByteArrayView name;
    Form form;
};

// The options that QApplication and its platform plug-ins take out of the arguments, each also
// written with two dashes; the X11 ones are read on an X display only, but are never documents.
constexpr QtOption qtOptions[] = {
    {"platform", Form::Value},   {"platformpluginpath", Form::Value}, {"platformtheme", Form::Value},
    {"plugin", Form::Value},     {"qwindowgeometry", Form::Value},    {"qwindowtitle", Form::Value},
    {"qwindowicon", Form::Value}, {"session", Form::Value},           {"style", Form::AnyValue},
    {"stylesheet", Form::AnyValue}, {"qmljsdebugger", Form::AnyValue}, {"reverse", Form::Alone},
    {"testability", Form::Alone}, {"widgetcount", Form::Alone},       {"qdevel", Form::Alone},
    {"qdebug", Form::Alone},
    // X11
    {"display", Form::Value}, {"geometry", Form::Value}, {"title", Form::Value}, {"icon", Form::Value},
    {"name", Form::Value},    {"visual", Form::Value},   {"nograb", Form::Alone}, {"dograb", Form::Alone},
};

// How many arguments the option at `argument` takes up, itself included; 0 when it is none of Qt's.
int qtOptionLength(QByteArrayView argument)
{
    if (!argument.startsWith('-'))
        return 0;
    argument = argument.sliced(argument.startsWith("--") ? 2 : 1);
    for (const QtOption &option : qtOptions) {
        if (argument == option.name)
            return option.form == Form::Alone ? 1 : 2;
        if (option.form == Form::AnyValue && argument.startsWith(option.name)
            && argument.sliced(option.name.size()).startsWith('='))
            return 1;
    }
    return 0;
}

} // namespace

namespace ProgramArguments {

QStringList documents(int argc, const char *const *argv)
{
    QStringList documents;
    for (int i = 1; i < argc;) {
        const int skipped = qtOptionLength(argv[i]);
        if (skipped == 0)
            documents.append(QString::fromLocal8Bit(argv[i]));
        i += std::max(skipped, 1);
    }
    return documents;
}

} // namespace ProgramArguments
