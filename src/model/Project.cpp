#include "model/Project.h"

#include "model/JsonWriter.h"

namespace dorvik {

std::string encodeProjectJson(const Project& project) {
    return encodeJsonText(project);
}

}  // namespace dorvik
