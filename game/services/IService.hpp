#pragma once
// What the service manager starts, in its order.
namespace GameServices {
class IService {
public:
    virtual ~IService() = default;
    virtual void Initialize() = 0;
};
} // namespace GameServices
