#pragma once
// A package write that would leave its folder, or a package name for which no free folder was found.
#include <filesystem>
#include <stdexcept>
#include <string>

namespace dorvik::SelectsHandoff {

class ContainmentError : public std::runtime_error {
public:
    enum class Kind { escapesDestination, couldNotReserveFolder };

    static ContainmentError escapesDestination(const std::filesystem::path& child, const std::filesystem::path& parent) {
        return {Kind::escapesDestination, "Refusing to write outside destination folder: child=" + child.string() +
                                              " parent=" + parent.string()};
    }
    static ContainmentError couldNotReserveFolder(const std::string& name) {
        return {Kind::couldNotReserveFolder,
                "Could not reserve a unique subfolder for \"" + name + "\" after exhausting suffixes."};
    }

    Kind kind() const { return kind_; }

private:
    ContainmentError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    Kind kind_;
};

}  // namespace dorvik::SelectsHandoff
