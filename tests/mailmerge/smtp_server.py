# An SMTP server on loopback for the e-mail tests (python3-aiosmtpd, run by the system's python3).
# Arguments: folder, certificate, key, user, password, refused recipients (comma-separated, may be
# empty), "auth" to require a login (anything else: optional), and optionally held recipients
# (comma-separated): the first message to one of them is stored and then never answered, as a server
# that hangs after taking it. It prints its port on the first line, stores each message as
# folder/msg-NNN.eml with its envelope in folder/msg-NNN.env, and writes one line per event into
# folder/events.log: CONNECT, STARTTLS, AUTH tls=<yes|no> ok=<yes|no>, MAIL, RCPT, HELD.
import asyncio
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

folder, cert, key, user, password, refused, mode = sys.argv[1:8]
held = sys.argv[8] if len(sys.argv) > 8 else ''
refused = {r.strip().lower() for r in refused.split(',') if r.strip()}
held = {r.strip().lower() for r in held.split(',') if r.strip()}
count = 0


def event(text):
    with open(folder + '/events.log', 'a') as f:
        f.write(text + '\n')


class Handler:
    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        event('RCPT ' + address)
        if address.lower() in refused:
            return '550 5.1.1 Mailbox unavailable'
        envelope.rcpt_tos.append(address)
        return '250 OK'

    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        event('MAIL ' + address)
        envelope.mail_from = address
        return '250 OK'

    async def handle_DATA(self, server, session, envelope):
        global count
        count += 1
        base = '%s/msg-%03d' % (folder, count)
        with open(base + '.eml', 'wb') as f:
            f.write(envelope.original_content)
        with open(base + '.env', 'w') as f:
            f.write('from=%s\nto=%s\ntls=%s\n' % (envelope.mail_from, ','.join(envelope.rcpt_tos),
                                                 'yes' if session.ssl else 'no'))
        holding = [r for r in envelope.rcpt_tos if r.lower() in held]
        if holding:
            held.difference_update(r.lower() for r in holding)
            event('HELD ' + ','.join(holding))
            await asyncio.sleep(3600)
        return '250 Message accepted'


def authenticator(server, session, envelope, mechanism, auth_data):
    ok = isinstance(auth_data, LoginPassword) and auth_data.login == user.encode() and auth_data.password == password.encode()
    event('AUTH tls=%s ok=%s' % ('yes' if session.ssl else 'no', 'yes' if ok else 'no'))
    return AuthResult(success=ok, handled=False)


context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
context.load_cert_chain(cert, key)


class Server(SMTP):
    def connection_made(self, transport):
        if not getattr(self, '_counted', False):
            self._counted = True
            event('CONNECT')
        super().connection_made(transport)

    async def smtp_STARTTLS(self, arg):
        event('STARTTLS')
        return await super().smtp_STARTTLS(arg)


def factory():
    # The login is offered before TLS too, so that a client logging in early would be seen.
    return Server(Handler(), tls_context=context, require_starttls=False, authenticator=authenticator,
                  auth_required=(mode == 'auth'), auth_require_tls=False, hostname='testserver')


async def main():
    loop = asyncio.get_running_loop()
    server = await loop.create_server(factory, '127.0.0.1', 0)
    print(server.sockets[0].getsockname()[1], flush=True)
    await server.serve_forever()


asyncio.run(main())
