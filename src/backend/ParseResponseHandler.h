// Outcome codes of backend row calls, and the rules that turn a raw REST reply (fetch one object,
// query, update, create) into one of them. Holds no state: every rule is a pure function.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vendrix::ParseResponseHandler {

using json = nlohmann::json;

enum class Status {
    SUCCESS,
    NETWORK_ERROR, // no usable reply: transport failure, time-out, a body that is not JSON
    NOT_FOUND,     // HTTP 404, or a query that matched nothing
    SERVER_ERROR,  // the server answered with an error
    CLIENT_ERROR,  // refused on the device before anything was sent
    UNKNOWN_ERROR, // a reply that fits none of the others
};

// "SUCCESS", "NETWORK_ERROR" ...: each code's text is its own name.
std::string_view toString(Status status);
std::optional<Status> statusFromString(std::string_view text);

// What the REST client answers a request with. ok is false when no reply arrived; body is the
// reply decoded from JSON (absent when there was none or it was not JSON); httpStatus is the
// reply's status code (absent when no reply arrived).
struct RawReply {
    bool ok = false;
    std::optional<json> body;
    std::optional<long> httpStatus;
};

// The outcome of one rule: a message text on failure, the useful part of the reply on success.
struct Classification {
    Status status = Status::UNKNOWN_ERROR;
    json value;
    // The failure message (empty on success or when value is not a text).
    std::string message() const { return value.is_string() ? value.get<std::string>() : ""; }
};

Classification handleGetObject(const RawReply& reply);
Classification handleQueryKeys(const RawReply& reply);
Classification handleUpdateObject(const RawReply& reply);
Classification handleCreateObject(const RawReply& reply);

} // namespace vendrix::ParseResponseHandler

namespace vendrix {

using Status = ParseResponseHandler::Status;

// What the per-user row calls hand their callbacks. Failures set isError and msg; refusals made
// on the device (status CLIENT_ERROR) carry their text in message. Readers branch on status and
// isError and treat msg and message as log text.
struct ParseReply {
    Status status = Status::UNKNOWN_ERROR;
    bool isError = false;
    std::string msg;
    std::string message;
    std::string objectId;               // success: the row's backend object id
    bool fromCache = false;             // success of an id look-up answered from the local cache
    bool created = false;               // success of a write that had to create the row
    std::optional<nlohmann::json> data; // success of a read that asked for fields

    static ParseReply failure(Status status, std::string msg) {
        ParseReply r;
        r.status = status;
        r.isError = true;
        r.msg = std::move(msg);
        return r;
    }
    static ParseReply refusal(std::string message) {
        ParseReply r;
        r.status = Status::CLIENT_ERROR;
        r.isError = true;
        r.message = std::move(message);
        return r;
    }
    static ParseReply success(std::string objectId) {
        ParseReply r;
        r.status = Status::SUCCESS;
        r.objectId = std::move(objectId);
        return r;
    }
};

} // namespace vendrix
