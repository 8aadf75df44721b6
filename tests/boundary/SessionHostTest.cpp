// A host of the platform's C++ ABI, as one built with the platform's own compiler would be: it
// declares the exported class from the interface alone, imports it from targa_format.dll by its
// decorated names (the program does not start without them), and derives from it. Its objects
// are built, copied, assigned and destroyed by the DLL's own members, and reached through
// tables laid out as the DLL laid out its own: the destructor in slot 0, Run in slot 1.
#include <gtest/gtest.h>
#include <windows.h>

class __declspec(dllimport) RQSession {
  public:
    RQSession(const RQSession&);
    virtual ~RQSession();
    RQSession& operator=(const RQSession&);

    virtual void Run() = 0;

  protected:
    RQSession();
};

namespace {

struct Counts {
    int runs = 0;
    int destroyed = 0;
};

class HostSession : public RQSession {
  public:
    HostSession(Counts* counts, int id) : counts_(counts), id_(id) {}
    HostSession(const HostSession& other)
        : RQSession(other), counts_(other.counts_), id_(-other.id_) {}
    HostSession& operator=(const HostSession& other) {
        RQSession::operator=(other);
        id_ = other.id_;
        return *this;
    }
    ~HostSession() override { ++counts_->destroyed; }

    void Run() override { counts_->runs += id_; }

  private:
    Counts* counts_;
    int id_;
};

TEST(SessionAcrossTheDll, BuiltCopiedAssignedRunAndDeletedThroughTheTable) {
    ASSERT_NE(GetModuleHandleA("targa_format.dll"), nullptr);
    Counts counts;
    RQSession* session = new HostSession(&counts, 3);
    session->Run();
    EXPECT_EQ(counts.runs, 3);

    HostSession copy(*static_cast<HostSession*>(session));
    copy.Run();
    EXPECT_EQ(counts.runs, 0) << "the copy runs with its own state";
    copy = *static_cast<HostSession*>(session);
    static_cast<RQSession&>(copy).Run();
    EXPECT_EQ(counts.runs, 3);

    delete session;
    EXPECT_EQ(counts.destroyed, 1) << "deleted through the table, the derived destructor ran";
}

// Objects of the class are destroyed by the DLL's destructor after the derived one, in arrays
// and on the stack as well.
TEST(SessionAcrossTheDll, EveryObjectIsDestroyedOnce) {
    Counts counts;
    {
        HostSession sessions[3] = {{&counts, 1}, {&counts, 2}, {&counts, 4}};
        for (RQSession& session : sessions)
            session.Run();
    }
    EXPECT_EQ(counts.runs, 7);
    EXPECT_EQ(counts.destroyed, 3);
}

}  // namespace
