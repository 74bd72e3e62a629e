#pragma once
// A package write that would leave its folder, or a package name for which no free folder was found.
#include "platform/base/KindedError.h"

#include <filesystem>
#include <stdexcept>
#include <string>

namespace dorvik::SelectsHandoff {

enum class ContainmentErrorKind { escapesDestination, couldNotReserveFolder };

class ContainmentError : public KindedError<ContainmentErrorKind> {
public:

    static ContainmentError escapesDestination(const std::filesystem::path& child, const std::filesystem::path& parent) {
        return {Kind::escapesDestination, "Refusing to write outside destination folder: child=" + child.string() +
                                              " parent=" + parent.string()};
    }
    static ContainmentError couldNotReserveFolder(const std::string& name) {
        return {Kind::couldNotReserveFolder,
                "Could not reserve a unique subfolder for \"" + name + "\" after exhausting suffixes."};
    }

private:
    ContainmentError(Kind kind, const std::string& message) : KindedError(kind, message) {}
};

}  // namespace dorvik::SelectsHandoff
