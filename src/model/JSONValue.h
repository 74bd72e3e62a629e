#pragma once
// One JSON value of any shape, for open-ended data the document does not model field by field (a clip's
// camera metadata, a derivative's parameters). Integers and doubles stay apart: int 1 != double 1.0.
// Written bare (never tagged with its case); read in the order null, bool, int, double, string, array,
// object, so JSON true is a bool and JSON 1 an int.
#include <boost/container/flat_map.hpp>
#include <boost/json/fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace dorvik {

class JsonWriter;

class JSONValue {
public:
    using Array = std::vector<JSONValue>;
    // Keys unique, kept sorted; member order carries no meaning. A flat map keeps camera metadata of many clips
    // to one allocation per object.
    using Object = boost::container::flat_map<std::string, JSONValue, std::less<>>;
    using Storage = std::variant<std::nullptr_t, bool, int64_t, double, std::string, Array, Object>;

    JSONValue() : v_(nullptr) {}
    JSONValue(std::nullptr_t) : v_(nullptr) {}
    JSONValue(bool b) : v_(b) {}
    JSONValue(int i) : v_(int64_t(i)) {}
    JSONValue(int64_t i) : v_(i) {}
    JSONValue(double d) : v_(d) {}
    JSONValue(std::string s) : v_(std::move(s)) {}
    JSONValue(const char* s) : v_(std::string(s)) {}
    JSONValue(Array a) : v_(std::move(a)) {}
    JSONValue(Object o) : v_(std::move(o)) {}

    bool isNull() const { return std::holds_alternative<std::nullptr_t>(v_); }
    const bool* ifBool() const { return std::get_if<bool>(&v_); }
    const int64_t* ifInt() const { return std::get_if<int64_t>(&v_); }
    const double* ifDouble() const { return std::get_if<double>(&v_); }
    const std::string* ifString() const { return std::get_if<std::string>(&v_); }
    const Array* ifArray() const { return std::get_if<Array>(&v_); }
    const Object* ifObject() const { return std::get_if<Object>(&v_); }
    const Storage& storage() const { return v_; }

    // Same case and equal payloads; doubles by numeric equality (0.0 == -0.0, NaN equals nothing).
    friend bool operator==(const JSONValue& a, const JSONValue& b) { return a.v_ == b.v_; }
    // Agrees with equality; an object's hash does not depend on member order.
    std::size_t hash() const;

    // Throws JsonEncodeError for a non-finite double anywhere inside.
    void writeJson(JsonWriter& w) const;
    static JSONValue fromJson(const boost::json::value& v);

    // The same for a bare map (a clip's camera metadata, a derivative's parameters).
    static std::size_t hashObject(const Object& object);
    static void writeObject(JsonWriter& w, const Object& object);
    static Object objectFromJson(const boost::json::value& v);  // a JSON object, else typeMismatch

private:
    Storage v_;
};

using JSONObject = JSONValue::Object;

}  // namespace dorvik

template <>
struct std::hash<dorvik::JSONValue> {
    std::size_t operator()(const dorvik::JSONValue& v) const { return v.hash(); }
};
