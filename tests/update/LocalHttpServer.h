#pragma once
// A tiny HTTP server on 127.0.0.1 for the update tests: answers every GET with the status and
// body it is given, or cuts the body short, and records the paths asked for.
#include <QByteArray>
#include <QHostAddress>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

class LocalHttpServer : public QObject {
public:
    int status = 200;
    QByteArray body;
    bool cutShort = false;       // announce more than is sent, then hang up
    QStringList paths;           // the request paths, in order

    LocalHttpServer()
    {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = server_.nextPendingConnection())
                serve(socket);
        });
    }

    quint16 port() const { return server_.serverPort(); }
    QUrl url(const QString &path) const { return QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(port()).arg(path)); }

private:
    void serve(QTcpSocket *socket)
    {
        socket->setParent(this);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            request_ += socket->readAll();
            const qsizetype end = request_.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QList<QByteArray> firstLine = request_.left(request_.indexOf("\r\n")).split(' ');
            paths.append(firstLine.size() > 1 ? QString::fromLatin1(firstLine[1]) : QString());
            request_.clear();
            const qsizetype announced = body.size() + (cutShort ? 1000 : 0);
            socket->write("HTTP/1.1 " + QByteArray::number(status) + " Answer\r\n"
                          "Content-Type: text/plain\r\nConnection: close\r\n"
                          "Content-Length: " + QByteArray::number(announced) + "\r\n\r\n");
            socket->write(body);
            socket->disconnectFromHost();
        });
    }

    QTcpServer server_;
    QByteArray request_;
};
