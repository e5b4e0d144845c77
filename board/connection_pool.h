// connection_pool.h: a fixed set of database connections shared by the server's threads, one per request
// at a time; a request waits for a free one.

#ifndef KORVANDEL_BOARD_CONNECTION_POOL_H
#define KORVANDEL_BOARD_CONNECTION_POOL_H

#include <condition_variable>
#include <mutex>
#include <vector>

template <typename Connection> class ConnectionPool
{
  public:
    void Add(Connection *connection)
    {
        std::lock_guard<std::mutex> lock(mutex);
        all.push_back(connection);
        idle.push_back(connection);
    }
    const std::vector<Connection *> &All() const
    {
        return all;
    }

    // A connection lent for one scope.
    class Lease
    {
      public:
        explicit Lease(ConnectionPool &owner) : pool(owner)
        {
            std::unique_lock<std::mutex> lock(pool.mutex);
            pool.freed.wait(lock, [&] { return !pool.idle.empty(); });
            connection = pool.idle.back();
            pool.idle.pop_back();
        }
        ~Lease()
        {
            {
                std::lock_guard<std::mutex> lock(pool.mutex);
                pool.idle.push_back(connection);
            }
            pool.freed.notify_one();
        }
        Lease(const Lease &) = delete;
        Lease &operator=(const Lease &) = delete;
        Connection *get() const
        {
            return connection;
        }

      private:
        ConnectionPool &pool;
        Connection *connection;
    };

  private:
    std::mutex mutex;
    std::condition_variable freed;
    std::vector<Connection *> all;
    std::vector<Connection *> idle;
};

#endif // KORVANDEL_BOARD_CONNECTION_POOL_H
