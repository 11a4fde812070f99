#include "platform/net/dns_lookup.h"

#include "platform/event_pump.h"
#include "platform/late_library.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <netdb.h>
#include <netinet/in.h>
#include <resolv.h>

#include "platform/net/ip_address.h"

namespace kl::platform::net {

namespace {

// A resolver state of our own (never the process-wide one), released on every path.
class ResolverState {
public:
    ResolverState() { m_ready = res_ninit(&m_state) == 0; }
    ~ResolverState() {
        if (m_ready)
            res_nclose(&m_state);
    }
    ResolverState(const ResolverState&) = delete;
    ResolverState& operator=(const ResolverState&) = delete;

    bool ready() const { return m_ready; }
    res_state get() { return &m_state; }

private:
    struct __res_state m_state {};
    bool m_ready = false;
};

// Replaces the configured servers with the usable entries of `servers`, in their order.
// Returns how many were taken.
int useServers(res_state state, const QStringList& servers, quint16 port) {
    int count = 0;
    for (const QString& server : servers) {
        in_addr address{};
        if (count == MAXNS)
            break;
        if (inet_pton(AF_INET, server.toLatin1().constData(), &address) != 1)
            continue;
        sockaddr_in& slot = state->nsaddr_list[count++];
        slot = sockaddr_in{};
        slot.sin_family = AF_INET;
        slot.sin_port = htons(port);
        slot.sin_addr = address;
    }
    state->nscount = count;
    return count;
}

// The answer parser, which the system keeps in libresolv apart from the resolver itself. The
// library is loaded when the first answer is read, not when the program starts:
// linking it cost every command-line run its loading and a longer symbol search.
struct AnswerParser {
    decltype(&ns_initparse) initParse = nullptr;
    decltype(&ns_parserr) parseRecord = nullptr;
};

const AnswerParser& answerParser() {
    static const AnswerParser parser = [] {
        LateLibrary library;
        AnswerParser found;
        QString failure;
        if (!library.open("libresolv.so.2", QStringLiteral("libresolv"), failure) ||
            !library.resolve("ns_initparse", found.initParse, failure) ||
            !library.resolve("ns_parserr", found.parseRecord, failure))
            return AnswerParser{};
        return found;
    }();
    return parser;
}

// The first IPv4 address the answer holds; empty when it holds none or cannot be read.
QString firstARecord(const unsigned char* answer, int length) {
    const AnswerParser& parser = answerParser();
    ns_msg message;
    if (!parser.parseRecord || parser.initParse(answer, length, &message) != 0)
        return {};
    const int records = ns_msg_count(message, ns_s_an);
    for (int i = 0; i < records; ++i) {
        ns_rr record;
        if (parser.parseRecord(&message, ns_s_an, i, &record) != 0)
            return {};
        if (ns_rr_type(record) != ns_t_a || ns_rr_class(record) != ns_c_in ||
            ns_rr_rdlen(record) != NS_INADDRSZ)
            continue;
        in_addr address{};
        std::memcpy(&address, ns_rr_rdata(record), NS_INADDRSZ);
        if (address.s_addr == htonl(INADDR_ANY))
            return {};
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &address, text, sizeof text);
        return QString::fromLatin1(text);
    }
    return {};
}

QString lookupBlocking(const QString& hostName, const QStringList& servers, quint16 port) {
    const QByteArray name = hostName.toLatin1();
    if (name.isEmpty())
        return {};
    ResolverState resolver;
    if (!resolver.ready())
        return {};
    res_state state = resolver.get();
    // Each server in the order given, never round robin.
    state->options &= ~RES_ROTATE;
    if (!servers.isEmpty() && useServers(state, servers, port) == 0)
        return {};

    std::vector<unsigned char> answer(NS_MAXMSG);
    const int length =
        res_nquery(state, name.constData(), ns_c_in, ns_t_a, answer.data(), int(answer.size()));
    if (length < 0)
        return {};
    return firstARecord(answer.data(), std::min(length, int(answer.size())));
}

// The system resolver's addresses of `host` (hosts file included), IPv4 and IPv6.
QStringList systemAddresses(const QString& host) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.toUtf8().constData(), nullptr, &hints, &found) != 0)
        return {};
    QStringList addresses;
    for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
        const std::optional<IpAddress> address = IpAddress::fromSocketAddress(entry->ai_addr);
        if (address && !addresses.contains(address->toString()))
            addresses << address->toString();
    }
    ::freeaddrinfo(found);
    return addresses;
}

// The resolver's own time-outs end a lookup well before this.
constexpr std::chrono::minutes ResolverBound{2};

// Runs `lookup` on a thread of its own, which is left to end by itself when the caller's
// condition ends the wait first: the resolver cannot be interrupted, and only its own
// time-outs bound it.
template <typename Result>
std::optional<Result> resultUnlessAbandoned(std::function<Result()> lookup,
                                            const std::function<bool()>& abandonWhen,
                                            std::chrono::milliseconds wait = ResolverBound) {
    struct Shared {
        std::mutex mutex;
        std::optional<Result> result;
    };
    const auto shared = std::make_shared<Shared>();
    std::thread([shared, lookup = std::move(lookup)] {
        Result result = lookup();
        const std::lock_guard lock(shared->mutex);
        shared->result = std::move(result);
    }).detach();
    const AbandonableWait abandoning(abandonWhen);
    const auto answered = [&shared] {
        const std::lock_guard lock(shared->mutex);
        return shared->result.has_value();
    };
    platform::waitFor([&] { return answered() || abandoning.abandoned(); }, wait);
    const std::lock_guard lock(shared->mutex);
    return shared->result;
}

struct NameServers {
    std::mutex mutex;
    QStringList servers;
    quint16 port = DefaultDnsPort;
};

NameServers& nameServers() {
    static NameServers configured;
    return configured;
}

} // namespace

QString lookupIPv4(const QString& hostName, const QStringList& servers, quint16 port,
                   const std::function<bool()>& abandonWhen) {
    return resultUnlessAbandoned<QString>(
               [hostName, servers, port] { return lookupBlocking(hostName, servers, port); },
               abandonWhen)
        .value_or(QString());
}

void setNameServers(const QStringList& servers, quint16 port) {
    NameServers& configured = nameServers();
    const std::lock_guard lock(configured.mutex);
    configured.servers = servers;
    configured.port = port;
}

HostLookup lookUpHost(const QString& host, const std::function<bool()>& abandonWhen) {
    if (isIpAddress(host))
        return {{host}, false};
    QStringList servers;
    quint16 port = DefaultDnsPort;
    {
        NameServers& configured = nameServers();
        const std::lock_guard lock(configured.mutex);
        servers = configured.servers;
        port = configured.port;
    }
    const std::optional<QStringList> found = resultUnlessAbandoned<QStringList>(
        [host, servers, port]() -> QStringList {
            if (servers.isEmpty())
                return systemAddresses(host);
            const QString address = lookupBlocking(host, servers, port);
            return address.isEmpty() ? QStringList() : QStringList{address};
        },
        abandonWhen);
    return found ? HostLookup{*found, false} : HostLookup{{}, true};
}

HostLookup lookUpHostBySystem(const QString& host, std::chrono::milliseconds wait,
                              const std::function<bool()>& abandonWhen) {
    if (isIpAddress(host))
        return {{host}, false};
    const std::optional<QStringList> found = resultUnlessAbandoned<QStringList>(
        [host] { return systemAddresses(host); }, abandonWhen, wait);
    return found ? HostLookup{*found, false} : HostLookup{{}, true};
}

} // namespace kl::platform::net
