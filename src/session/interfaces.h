// The abstract interfaces through which the windows reach the session layer. Each is implemented
// by one class of the session: IApplication by CClientApplication, IInputMsg by CClientInputMsg,
// IUserManager by CClientUserManager, IRoomManager by CClientRoomManager, IClientSocketService2
// by CClientProcessNetMsg.
#pragma once

#include <cstdint>

class IInputMsg {
public:
    virtual int Check() = 0;  // returns 1
    virtual ~IInputMsg() = default;
};

class IUserManager {
public:
    virtual std::int32_t GetUserCount() = 0;
    virtual ~IUserManager() = default;
};

class IRoomManager {
public:
    virtual int Check() = 0;  // returns 1
    virtual ~IRoomManager() = default;
};

class IApplication {
public:
    virtual const char* GetVersion() = 0;
    virtual IInputMsg* GetInputMsg() = 0;
    virtual IUserManager* GetUserManager() = 0;
    virtual void* GetReservedPointer() = 0;  // always null
    virtual IRoomManager* GetRoomManager() = 0;
    virtual int Reserved5() = 0;                   // 0
    virtual std::uint32_t GetReservedValue() = 0;  // 0
    virtual int Reserved7(int) = 0;                // 0
    virtual ~IApplication() = default;
};

class IClientSocketService2 {
public:
    virtual bool OnServiceEvent(void*, int, int, int) = 0;
    virtual bool OnServiceOpen(void*, int) = 0;
    virtual bool OnServiceClose(void*, int) = 0;
    virtual ~IClientSocketService2() = default;
};

// The socket-service object handed to both connections; its slots only answer true.
class CClientProcessNetMsg : public IClientSocketService2 {
public:
    bool OnServiceEvent(void*, int, int, int) override { return true; }
    bool OnServiceOpen(void*, int) override { return true; }
    bool OnServiceClose(void*, int) override { return true; }
};
