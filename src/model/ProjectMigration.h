#pragma once
// Brings the parsed JSON of an older project file up to the current schema version by adding the keys that
// later versions introduced; refuses files written by a newer version.
#include <boost/json/object.hpp>

#include <cstdint>
#include "platform/base/KindedError.h"

namespace dorvik {

class ProjectMigration {
public:
    static constexpr std::int64_t currentSchemaVersion = 10;

    enum class MigrationErrorKind { unknownFutureSchema };
    class MigrationError : public KindedError<MigrationErrorKind> {
    public:
        explicit MigrationError(std::int64_t version);
        std::int64_t version() const { return version_; }

    private:
        std::int64_t version_;
    };

    // The version a project object declares: its whole-number "schemaVersion", else 1 (missing, not a whole
    // number, out of range, or below 2).
    static std::int64_t declaredVersion(const boost::json::object& project);

    // Adds every missing key up to the current version and sets "schemaVersion" to it. Present keys keep their
    // values, nulls included. Throws MigrationError (leaving the object unchanged) for a newer version.
    // Returns whether it may have added keys: false for a file that declares the current version, whose
    // "schemaVersion" value is all it sets.
    static bool migrate(boost::json::object& project);
};

}  // namespace dorvik
