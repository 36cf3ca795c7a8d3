#pragma once
// The global collision queue Q: the segment pairs tested for collision once per tick.

class tnCollisionQueue {
public:
    // Binds "collision detection reset" on "simulation_pre".
    tnCollisionQueue();
    tnCollisionQueue(const tnCollisionQueue&) = delete;
    tnCollisionQueue& operator=(const tnCollisionQueue&) = delete;

    // The queue is tested each tick only while active; 0 at load.
    int getActive() const { return m_active; }
    void setActive(int active) { m_active = active; }
    // Tests the queued pairs; 1.
    int update();

private:
    int m_active = 0;
};

extern tnCollisionQueue Q;
